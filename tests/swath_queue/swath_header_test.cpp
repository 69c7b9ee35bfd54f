// The 36-byte swath header and the head data a filled swath carries.
#include <gtest/gtest.h>

#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "swath_queue/queue_fixture.h"

namespace velmora::testing {
namespace {

// Drives FillSwath directly on chosen slots, without QueueSwath or the transmitter, so each test
// sees what one call writes for a known job. Byte 216 of the current parameters ends up in header
// byte 4. It lives outside the job, so SetUp saves it and TearDown puts it back; otherwise the
// 0x07 would carry over into later tests.
class SwathHeader : public QueueFixture {
 protected:
  void SetUp() override {
    // The base SetUp has to run first: it sets its own span, divider, speed and step values, and
    // the lines below replace them.
    QueueFixture::SetUp();
    savedMode_ = CurrentParameters().Byte(216);
    CurrentParameters().SetByte(216, 0x07);
    // 270 dpi: the dot clock 5/9 truncates after the division.
    PrintJob& j = job();
    // With pass end byte 27 the span is 282 + 27 x 4 = 390. 390 / 9 gives 43, and 43 x 5 = 215.
    // Multiplying first would give 1950 / 9 = 216, so these values tell the two orders apart.
    j.dotClockDivB = 9;
    j.dotClockMulB = 5;
    j.swathSpan = 282;
    j.passFirstByte = 0;
    j.passEndByte = 27;
    j.clockLead = 20;
    j.carriageOffset = 206;
    j.carriageSpeed = 43;
    j.stepLines = 399;
    j.stepMotorSteps = 0x21C7;
    j.imageLines = 1000;
    j.copyGapLines = 600;
    j.copies = 1;
    j.swathNumber = 6;
    j.swathDataBytes = 640;
  }
  void TearDown() override { CurrentParameters().SetByte(216, savedMode_); }

  uint8_t savedMode_ = 0;
};

TEST_F(SwathHeader, IsLaidOutByteForByte) {
  struct Case {
    uint8_t reverse;
    uint16_t start;
    uint16_t end;
  };
  // a = 0, b = (282 + 27 * 4) / 9 * 5 + 20 = 235 (not 236), both plus 206.
  const Case cases[] = {{0, 206, 441}, {1, 441, 206}};
  // Both cases share one job. linesFed goes back to 0 each time because FillSwath adds 399 to it,
  // and the second header would otherwise end in 798.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reverse));
    job().reverse = c.reverse;
    job().linesFed = 0;
    Swath& slot = job().swathSlots[0];
    // The 0xAA fill exposes bytes that FillSwath does not write. The zeros expected below must
    // therefore have been stored, while bytes 14 and 15 keep the fill.
    std::memset(slot.header, 0xAA, kSwathHeaderBytes);
    FillSwath(job(), &slot);

    // Multi-byte fields are low byte first: 43 x 600 = 25800 = 0x64C8 appears as C8 64, and 399 =
    // 0x018F as 8F 01.
    const uint8_t expected[kSwathHeaderBytes] = {
        0x00,
        0x00,
        c.reverse,
        0x00,  // 0..3
        0x07,
        0x00,
        0xC8,
        0x64,  // mode, spit, 43 x 600
        static_cast<uint8_t>(c.start),
        static_cast<uint8_t>(c.start >> 8),
        static_cast<uint8_t>(c.end),
        static_cast<uint8_t>(c.end >> 8),
        0x00,
        0x00,
        0xAA,
        0xAA,  // 12, spit length untouched
        0x8F,
        0x01,
        0x00,
        0x00,  // 399 lines, 18
        0x06,
        0x00,
        0x00,
        0x00,  // swath 6
        0x00,
        0x00,
        0x00,
        0x00,  // 24, 26
        0xC7,
        0x21,
        0x00,
        0x00,  // motor steps
        0x8F,
        0x01,
        0x00,
        0x00,  // lines fed 399
    };
    for (size_t i = 0; i < kSwathHeaderBytes; ++i) {
      EXPECT_EQ(slot.header[i], expected[i]) << "byte " << i;
    }
  }
  // This log line belongs to the second, reversed case, hence 441 before 206; 8647 is 0x21C7.
  EXPECT_TRUE(LogHas("Create Swath6, 1, pos:441-206 Csteps:8647, lines:399,Set:0-0"));
  EXPECT_TRUE(LogHas("打印行 = 399 - 1000 - 600 - 1 - 399"));
}

TEST_F(SwathHeader, DataLengthIsWhole320ByteUnitsOfTheStagingBuffer) {
  struct Case {
    uint32_t swathDataBytes;
    uint32_t dataLength;
  };
  // The length is rounded up to a multiple of 320 and then capped at the buffer size: 3201 becomes
  // 11 x 320 = 3520, while 6401 would become 6720 and is cut to 6400.
  const Case cases[] = {{3200, 3200},
                        {3201, 3520},
                        {1, 320},
                        {0, 0},
                        {6400, 6400},
                        {6401, kTestBufferBytes},
                        {100000, kTestBufferBytes}};
  // Neighbouring bytes differ in this pattern, so a copy shifted by one byte would not match.
  for (size_t i = 0; i < kTestBufferBytes; ++i) staging_[i] = static_cast<uint8_t>(i * 7 + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.swathDataBytes);
    Swath& slot = job().swathSlots[1];
    std::fill(slotData_[1].begin(), slotData_[1].end(), 0);
    job().swathDataBytes = c.swathDataBytes;
    FillSwath(job(), &slot);
    EXPECT_EQ(slot.dataLength, c.dataLength);
    // The padding is copied from the staging buffer too: for 3201 bytes, the 319 bytes after them
    // must also match. The slot was cleared beforehand, so the next check shows that nothing is
    // written past dataLength.
    EXPECT_TRUE(
        std::equal(staging_.begin(), staging_.begin() + c.dataLength, slotData_[1].begin()));
    EXPECT_TRUE(std::all_of(slotData_[1].begin() + c.dataLength, slotData_[1].end(),
                            [](uint8_t b) { return b == 0; }));
  }
}

// Same rounding as above with a larger buffer: 21 x 320 = 6720 fits in 7040, so the cap does not
// apply. Byte 6719 is the last one copied.
TEST_F(SwathHeader, RoundsUp6401BytesTo6720WithRoomForThem) {
  std::vector<uint8_t> big(7040, 0x5A);
  std::vector<uint8_t> slotBig(7040, 0);
  job().swathBufferSize = 7040;
  job().pStaging = big.data();
  job().swathSlots[2].data = slotBig.data();
  job().swathDataBytes = 6401;
  FillSwath(job(), &job().swathSlots[2]);
  EXPECT_EQ(job().swathSlots[2].dataLength, 6720u);
  EXPECT_EQ(slotBig[6719], 0x5A);
  EXPECT_EQ(slotBig[6720], 0);
}

TEST_F(SwathHeader, LinesFedStopAtTheJobsTotal) {
  struct Case {
    uint8_t seamless;
    uint16_t copies;
    uint32_t fedBefore;
    uint32_t fedAfter;
  };
  // imageLines 1000, gap 600, stepLines 399.
  const Case cases[] = {
      {0, 2, 3000, 3200},  // (1000 + 600) x 2
      {1, 2, 3000, 2600},  // 2 x 1000 + 600
      {0, 2, 1000, 1399},  // below the cap
      {0, 0, 0, 0},        // by length: (1000 + 600) x 0
      {1, 0, 0, 399},      // by length, seamless: the gap, 600
      {1, 0, 500, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.seamless) << "/" << c.copies << "/" << c.fedBefore);
    job().seamless = c.seamless;
    job().copies = c.copies;
    job().linesFed = c.fedBefore;
    FillSwath(job(), &job().swathSlots[3]);
    // A count already past the total is pulled back to it: 3000 + 399 = 3399 becomes 2600 in the
    // seamless case. The cap affects the running count alone; the swath's own advance stays 399
    // lines.
    EXPECT_EQ(job().linesFed, c.fedAfter);
    EXPECT_EQ(SwathLinesFed(job().swathSlots[3]), c.fedAfter);
    EXPECT_EQ(SwathAdvanceLines(job().swathSlots[3]), 399);
  }
}

// Checks the raw bytes as well as the values read back, since a setter and getter that shared a
// wrong byte order would still agree with each other. The literal indexes also pin the two fields
// to offsets 28 and 14.
TEST(SwathHeaderAccessors, ReadAndWriteLittleEndian) {
  Swath s{};
  SetHeaderU32(s, swath_header::kAdvanceSteps, 0x11223344);
  SetHeaderU16(s, swath_header::kSpitLength, 0xA1B2);
  EXPECT_EQ(s.header[28], 0x44);
  EXPECT_EQ(s.header[31], 0x11);
  EXPECT_EQ(s.header[14], 0xB2);
  EXPECT_EQ(s.header[15], 0xA1);
  EXPECT_EQ(SwathAdvanceSteps(s), 0x11223344u);
  EXPECT_EQ(SwathSpitLength(s), 0xA1B2);
}

}  // namespace
}  // namespace velmora::testing
