// Reading the block, its field layout and the values derived from it.
#include "params/printer_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "params/fake_printer.h"
#include "pipeline/print_job.h"

namespace velmora {
namespace {

using test::FakePrinter;

// Every job is cleared before a test sees it, so a value found in it later was set by the test
// itself or by the call under test.
std::unique_ptr<PrintJob> NewJob() {
  auto job = std::make_unique<PrintJob>();
  ClearJob(*job);
  return job;
}

// Follows one read from end to end: the block loaded into the fake printer has to arrive
// unchanged, and the job has to receive both the plain copies and the values picked by pass count
// and resolution index. Nearly every source field holds a different value, so a mix-up between two
// of them shows.
TEST(ReadParameters, FetchesTheBlockAndCopiesIdentityAndHeadsIntoTheJob) {
  PrinterParameters printerBlock{};
  printerBlock.setMainBoardVersion(103);
  printerBlock.setCarriageBoardVersion(7);
  printerBlock.setCarriageBoardCode(0xC0DE);
  printerBlock.setMainBoardCode(0xBEEF);
  printerBlock.setCarriageBoardSerial(4321);
  printerBlock.setMainBoardSerial(54321);
  printerBlock.setMachineCode(0x12AB);
  printerBlock.setHeadSelectByte(0x35);  // heads A and B, low nibble carried
  printerBlock.setHeadConfig(0x21);      // G5, two heads
  printerBlock.setPassSetting(6);        // pass index 3
  printerBlock.setStepValue(0x2345);
  printerBlock.setStepFineRaw(3, 0x85);  // -5
  printerBlock.setHeadGapVertical(3, 44);
  printerBlock.setBidirValue(2, 9);
  // Byte 251 is the last of the 252, so the comparison of the whole block also shows that the read
  // reaches its end.
  printerBlock.raw[251] = 0x99;

  FakePrinter printer;
  printer.Load(printerBlock);
  // ReadParameters takes no channel argument and reaches the printer through this scoped object,
  // which therefore has to exist before the call. Declared after the printer, it is also destroyed
  // before it.
  ScopedParamChannel channel(printer);
  auto job = NewJob();
  // Has to be set before the read, because it picks the bidirectional entry copied into the job:
  // entry 2 holds 9, the value expected in bidirOffset.
  job->xResIndex = 2;
  PrinterParameters block{};
  ASSERT_TRUE(ReadParameters(block, *job));

  EXPECT_EQ(0, std::memcmp(block.raw, printerBlock.raw, kParameterBlockBytes));
  // A read is one single command; neither a write nor a commit may follow it.
  ASSERT_EQ(printer.codes(), (std::vector<uint8_t>{8}));
  // The fake printer sets payload bytes 0 and 1 itself before it records a command. The comparison
  // therefore mainly shows that the caller sent zeros in all the bytes after them.
  std::array<uint8_t, kParamPayloadBytes> empty{};
  empty[0] = 8;
  EXPECT_EQ(printer.sent()[0].payload, empty);

  EXPECT_EQ(job->mainBoardVersion, 103);
  EXPECT_EQ(job->carriageBoardVersion, 7);
  EXPECT_EQ(job->carriageBoardCode, 0xC0DE);
  EXPECT_EQ(job->mainBoardCode, 0xBEEF);
  EXPECT_EQ(job->carriageBoardSerial, 4321);
  EXPECT_EQ(job->mainBoardSerial, 54321);
  EXPECT_EQ(job->machineCode, 0x12AB);
  // Only the high nibble of the selection byte counts: 0x35 gives 0x30. The configuration byte
  // 0x21 is split in two, its low nibble 1 becoming the head count index and its high nibble 2 the
  // nozzle type.
  EXPECT_EQ(job->headLayout, 0x30);
  EXPECT_EQ(job->headCountIndex, 1);
  EXPECT_EQ(job->nozzleType, 2);
  EXPECT_EQ(job->twoHeads, 1);
  EXPECT_EQ(job->doubleHead, 1);
  EXPECT_EQ(job->headFocus, 4);
  // The job keeps the pass count itself, while the step correction comes from the entry of its
  // pass index: 6 passes give index 3, where 0x85 is stored. That is the sign bit plus 5, so -5;
  // read as two's complement it would be -123.
  EXPECT_EQ(job->passCount, 6);
  EXPECT_EQ(job->feedCalibration, 0x2345u);
  EXPECT_EQ(job->feedCorrection, -5);
  EXPECT_EQ(job->headBVerticalOffset, 44);
  EXPECT_EQ(job->bidirOffset, 9);
}

// One row of the head selection table: the two block bytes and the job's earlier two-head flag go
// in, the last three fields are expected back. In the selection byte, bit 0x10 is head A and bit
// 0x20 is head B.
struct HeadCase {
  uint8_t select;
  uint8_t config;
  uint8_t twoHeadsBefore;
  uint8_t doubleHead;
  uint8_t focus;
  uint8_t twoHeads;
};

// Focus is 0 for head A, 1 for head B, and 4 for the pair as well as for neither of them. The 0x70
// row has both bits set along with a third and still gets focus 0 and no double head, so testing
// the A and B bits alone would not give these results.
TEST(ReadParameters, DerivesHeadFocusAndFlagsFromTheSelection) {
  const HeadCase cases[] = {
      {0x10, 0x00, 0, 0, 0, 0},  // head A alone
      {0x20, 0x00, 0, 0, 1, 0},  // head B alone
      {0x30, 0x01, 0, 1, 4, 1},  // both heads
      {0x70, 0x02, 0, 0, 0, 0},  // A among others: focus on A
      {0x40, 0x02, 1, 0, 4, 1},  // neither A nor B; two-head flag kept from before
      {0x00, 0x00, 0, 0, 4, 0},
  };
  for (const HeadCase& c : cases) {
    PrinterParameters printerBlock{};
    printerBlock.setHeadSelectByte(c.select);
    printerBlock.setHeadConfig(c.config);
    FakePrinter printer;
    printer.Load(printerBlock);
    ScopedParamChannel channel(printer);
    auto job = NewJob();
    job->twoHeads = c.twoHeadsBefore;
    // Starts at 1 so that the rows expecting 0 prove that the read clears the flag instead of
    // leaving it alone.
    job->doubleHead = 1;
    PrinterParameters block{};
    ASSERT_TRUE(ReadParameters(block, *job));
    // The selection is printed in decimal, so a failure in the 0x30 row is traced as 48.
    SCOPED_TRACE(std::to_string(c.select));
    EXPECT_EQ(job->doubleHead, c.doubleHead);
    EXPECT_EQ(job->headFocus, c.focus);
    EXPECT_EQ(job->twoHeads, c.twoHeads);
  }
}

// The printer's block is filled with 0x77, so even a partial copy would show: the marker in byte 5
// would be lost, or the job's main board code would become 0x7777 instead of staying 0.
TEST(ReadParameters, FailureLeavesBlockAndJobAsTheyWere) {
  PrinterParameters printerBlock{};
  std::memset(printerBlock.raw, 0x77, sizeof printerBlock.raw);
  FakePrinter printer;
  printer.Load(printerBlock);
  // Counted from now, so 1 is the very next command. The fake still records it but returns false
  // before it copies anything into the reply.
  printer.FailCommand(1);
  ScopedParamChannel channel(printer);
  auto job = NewJob();
  PrinterParameters block{};
  block.raw[5] = 1;
  EXPECT_FALSE(ReadParameters(block, *job));
  PrinterParameters expected{};
  expected.raw[5] = 1;
  EXPECT_EQ(0, std::memcmp(block.raw, expected.raw, kParameterBlockBytes));
  EXPECT_EQ(job->mainBoardCode, 0);
}

// No ScopedParamChannel is alive in this test, and the read has to report failure by returning
// false.
TEST(ReadParameters, WithoutAChannelThereIsNoPrinter) {
  auto job = NewJob();
  PrinterParameters block{};
  EXPECT_FALSE(ReadParameters(block, *job));
}

// An index above 3 counts as 3. Taken as it is, 250 would address byte 41 + 250 = 291, past the
// end of the 252-byte block; entry 3 is byte 44, which holds 21.
TEST(ReadParameters, OutOfRangeResolutionIndexStaysInsideTheBlock) {
  PrinterParameters printerBlock{};
  printerBlock.setBidirValue(3, 21);
  FakePrinter printer;
  printer.Load(printerBlock);
  ScopedParamChannel channel(printer);
  auto job = NewJob();
  job->xResIndex = 250;
  PrinterParameters block{};
  ASSERT_TRUE(ReadParameters(block, *job));
  EXPECT_EQ(job->bidirOffset, 21);
}

// The 24 bytes from 132 to 155 identify the machine and must survive loading a file; all others
// come from the file. Each file byte holds its own index, so a byte copied to the wrong place is
// noticed.
TEST(LoadParametersKeepIdentity, KeepsBytes132To155AndTakesTheRest) {
  PrinterParameters block{};
  for (size_t i = 0; i < kParameterBlockBytes; ++i) block.raw[i] = 0x11;
  block.setMainBoardSerial(31337);
  block.setMachineCode(0x0A0B);
  uint8_t file[kParameterBlockBytes];
  for (size_t i = 0; i < kParameterBlockBytes; ++i) file[i] = static_cast<uint8_t>(i);
  LoadParametersKeepIdentity(block, file);
  for (size_t i = 0; i < kParameterBlockBytes; ++i) {
    const bool identity = i >= 132 && i < 156;
    // Bytes 142, 143, 148 and 149 no longer hold 0x11, because the machine code and the serial
    // were set there. They are checked through their getters after the loop.
    if (identity && i != 142 && i != 143 && i != 148 && i != 149) {
      EXPECT_EQ(block.raw[i], 0x11) << i;
    } else if (!identity) {
      EXPECT_EQ(block.raw[i], i) << i;
    }
  }
  EXPECT_EQ(block.mainBoardSerial(), 31337);
  EXPECT_EQ(block.machineCode(), 0x0A0B);
}

// A step fine value is one byte with the sign in bit 7 and the magnitude in the other seven: -100
// is 0x80 + 0x64 = 0xE4. The range is therefore -127 to 127, and the five entries lie in bytes 74
// to 78.
TEST(StepFine, SignAndMagnitude) {
  PrinterParameters block{};
  EXPECT_TRUE(SetStepFine(block, 1, -100));
  EXPECT_EQ(block.raw[75], 0xE4);
  EXPECT_EQ(GetStepFine(block, 1), -100);
  EXPECT_TRUE(SetStepFine(block, 4, 127));
  EXPECT_EQ(block.raw[78], 127);
  EXPECT_TRUE(SetStepFine(block, 0, -127));
  EXPECT_EQ(block.raw[74], 0xFF);
  EXPECT_EQ(GetStepFine(block, 0), -127);
  // Sign bit set with magnitude zero: reads as plain 0.
  block.raw[76] = 0x80;
  EXPECT_EQ(GetStepFine(block, 2), 0);

  // A known value in entry 3 shows that a refused value returns false without touching the byte.
  block.raw[77] = 0x33;
  for (int32_t bad : {128, -128, 1000, -1000}) {
    EXPECT_FALSE(SetStepFine(block, 3, bad)) << bad;
    EXPECT_EQ(block.raw[77], 0x33) << bad;
  }
  // Entry 5 does not exist. Without the index check the 1 would land in byte 79, just behind the
  // last entry.
  EXPECT_FALSE(SetStepFine(block, 5, 1));
  EXPECT_EQ(block.raw[79], 0);
}

struct StartCase {
  uint16_t position;  // 1/150 inch
  uint8_t offset;     // 1/60 inch
  uint16_t mm;
};

// Both values are brought to 1/600 inch: a = 4 * position and b = 10 * offset + 512. The result is
// ((a - b) * 254 + 3000) / 6000, where the 3000 rounds to the nearest millimetre. A position at or
// below the base gives 0 instead of a negative distance. The largest row needs arithmetic wider
// than 16 bits, as a alone is 262140 there.
TEST(StartPosition, MillimetresAboveTheBaseOffset) {
  const StartCase cases[] = {
      {0, 0, 0},
      {128, 0, 0},           // a = 512 = b
      {129, 0, 0},           // 4 * 254 + 3000 < 6000
      {135, 0, 1},           // (540 - 512) * 254 + 3000 = 10112
      {1000, 10, 143},       // (4000 - 612) * 254 + 3000 = 863552
      {153, 10, 0},          // 612 = b
      {0xFFFF, 255, 10968},  // (262140 - 3062) * 254 + 3000 = 65808812
  };
  for (const StartCase& c : cases) {
    PrinterParameters block{};
    block.setPrintStartPosition(c.position);
    block.setStartOffset(c.offset);
    EXPECT_EQ(GetStartPositionMm(block), c.mm) << c.position << "/" << int(c.offset);
  }
}

// The setter cuts the base offset to whole millimetres, adds the wanted distance and converts the
// sum to 1/150 inch, again cutting the fraction. The start offset has to be in the block
// beforehand, since the base is computed from it.
TEST(StartPosition, SetterStoresTheBaseOffsetPlusTheMillimetres) {
  PrinterParameters block{};
  block.setStartOffset(10);
  SetStartPositionMm(block, 100);
  // base = (25400 + 130048) / 6000 = 25; (25 + 100) * 6000 / 1016 = 738
  EXPECT_EQ(block.printStartPosition(), 738);
  block.setStartOffset(0);
  SetStartPositionMm(block, 0);
  EXPECT_EQ(block.printStartPosition(), 124);  // 21 * 6000 / 1016 = 124.01
  // The setter cuts fractions twice and the getter rounds, so a value may come back one millimetre
  // off. The 738 stored above for 100 mm at offset 10 reads back as 99: (2952 - 612) * 254 + 3000
  // = 597360, divided by 6000.
  for (uint32_t mm : {0u, 1u, 50u, 333u, 1500u}) {
    block.setStartOffset(30);
    SetStartPositionMm(block, mm);
    const int back = GetStartPositionMm(block);
    EXPECT_LE(std::abs(back - static_cast<int>(mm)), 1) << mm;
  }
}

// The text is the low byte of the machine code as two upper-case hex digits, then the serial
// padded with zeros to five digits. A 16-bit serial never needs more than five, so the length is 7
// in every case.
TEST(MachineIdText, LowByteOfTheMachineCodeAndFiveDigitSerial) {
  PrinterParameters block{};
  block.setMachineCode(0x12AB);
  block.setMainBoardSerial(42);
  char text[16];
  EXPECT_EQ(MachineIdText(block, text, sizeof text), 7u);
  EXPECT_STREQ(text, "AB00042");
  block.setMachineCode(0x0005);
  block.setMainBoardSerial(65535);
  EXPECT_EQ(MachineIdText(block, text, sizeof text), 7u);
  EXPECT_STREQ(text, "0565535");
  // In a buffer that is too small the text is cut to three characters and the terminator, but the
  // return value is still the full length, 7. A caller can detect the cut by comparing it with the
  // buffer size.
  char small[4];
  EXPECT_EQ(MachineIdText(block, small, sizeof small), 7u);
  EXPECT_STREQ(small, "056");
}

// Both settings are bit 0x20 of their flag byte. Setting left to right turns 0x41 into 0x61, so
// the neighbouring flags have to be kept.
TEST(Flags, LeftToRightAndStartUpSpit) {
  PrinterParameters block{};
  block.setDirectionFlags(0x41);
  SetLeftToRight(block, 1);
  EXPECT_EQ(block.directionFlags(), 0x61);
  EXPECT_EQ(GetLeftToRight(block), 1);
  // The value 2 clears the bit; it is not taken as a yes merely for being non-zero.
  SetLeftToRight(block, 2);
  EXPECT_EQ(block.directionFlags(), 0x41);
  EXPECT_EQ(GetLeftToRight(block), 0);
  block.setDeviceFlags(0x20);
  EXPECT_EQ(GetStartUpSpitMode(block), 1);
  // Every bit except 0x20 is set, so no other flag may be mistaken for this one.
  block.setDeviceFlags(0xDF);
  EXPECT_EQ(GetStartUpSpitMode(block), 0);
}

// The channel colours fill bytes 9 to 40, eight for each head, and the last argument of the setter
// is the first channel to write. The zeros checked in bytes 8 and 25 show that nothing outside the
// two written groups changed.
TEST(Records, ChannelColoursAndDriverIo) {
  PrinterParameters block{};
  const uint8_t headA[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t headB[8] = {11, 12, 13, 14, 15, 16, 17, 18};
  SetHeadChannelColours(block, headA, 0);
  SetHeadChannelColours(block, headB, 8);
  EXPECT_EQ(block.raw[8], 0);
  EXPECT_EQ(block.raw[9], 1);
  EXPECT_EQ(block.raw[24], 18);
  EXPECT_EQ(block.raw[25], 0);
  // Head 1, channel 3 is byte 9 + 8 + 3 = 20, the fourth value of the second group.
  EXPECT_EQ(block.channelColour(1, 3), 14);
  uint8_t all[32];
  GetChannelColours(block, all);
  EXPECT_EQ(0, std::memcmp(all, block.raw + 9, 32));

  const uint8_t io[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0x7F};
  SetDriverIo(block, io);
  EXPECT_EQ(block.raw[156], 9);
  EXPECT_EQ(block.raw[165], 0x7F);
  EXPECT_EQ(block.raw[166], 0);
  uint8_t back[10];
  GetDriverIo(block, back);
  EXPECT_EQ(0, std::memcmp(back, io, 10));
}

// Each field setter writes exactly its own bytes, little-endian, at its offset.
struct FieldCase {
  const char* name;
  size_t offset;
  size_t width;
  // The accessors differ in their integer types. Wrapping them in functions on uint32_t lets one
  // table and one loop check them all.
  std::function<void(PrinterParameters&, uint32_t)> set;
  std::function<uint32_t(const PrinterParameters&)> get;
};

// Getter and setter are passed separately because their names do not always match, as with
// bidirFine and setBidirFineByte. The cast to the getter's return type cuts the 32-bit test value
// to the field's own type.
#define FIELD(name, offset, width, setter)                                                                      \
  FieldCase {                                                                                                   \
#name, offset, width, [](PrinterParameters& b, uint32_t v) { b.setter(static_cast<decltype(b.name())>(v)); }, \
              [](const PrinterParameters& b) { return static_cast<uint32_t>(b.name()); } \
  }
// For arrays of one-byte entries. The index becomes part of the traced name, for example
// bidirValue[3], and the offset given is that of this entry, not of the array's start.
#define INDEXED(name, index, offset, setter)                                                                           \
  FieldCase {                                                                                                          \
#name "[" #index "]", offset, 1, [](PrinterParameters& b, uint32_t v) { b.setter(index, static_cast<uint8_t>(v)); }, \
              [](const PrinterParameters& b) { return static_cast<uint32_t>(b.name(index)); } \
  }

// Indexed fields are checked at their first and last tested entry, which fixes both the start and
// the spacing. Byte 71 appears twice, as headGapC entry 3 and as spitThreshold; this works because
// each row starts from a block of its own.
TEST(Layout, EveryFieldSitsAtItsOffset) {
  const FieldCase fields[] = {
      FIELD(mainBoardVersion, 0, 1, setMainBoardVersion),
      FIELD(carriageBoardVersion, 1, 1, setCarriageBoardVersion),
      FIELD(carriageBoardCode, 2, 2, setCarriageBoardCode),
      FIELD(mainBoardCode, 4, 2, setMainBoardCode),
      FIELD(carriageBoardSerial, 6, 2, setCarriageBoardSerial),
      FIELD(statusByte, 8, 1, setStatusByte),
      INDEXED(bidirValue, 0, 41, setBidirValue),
      INDEXED(bidirValue, 3, 44, setBidirValue),
      INDEXED(headGapVertical, 0, 45, setHeadGapVertical),
      INDEXED(headGapVertical, 4, 49, setHeadGapVertical),
      INDEXED(headGapForward, 0, 50, setHeadGapForward),
      INDEXED(headGapForward, 3, 53, setHeadGapForward),
      INDEXED(headGapReverse, 0, 59, setHeadGapReverse),
      INDEXED(headGapReverse, 3, 62, setHeadGapReverse),
      INDEXED(headGapC, 0, 68, setHeadGapC),
      INDEXED(headGapC, 3, 71, setHeadGapC),
      FIELD(spitThreshold, 71, 1, setSpitThreshold),
      FIELD(stepValue, 72, 2, setStepValue),
      INDEXED(stepFineRaw, 0, 74, setStepFineRaw),
      INDEXED(stepFineRaw, 4, 78, setStepFineRaw),
      FIELD(passSetting, 80, 1, setPassSetting),
      FIELD(spitInterval, 81, 1, setSpitInterval),
      FIELD(speedLevel, 82, 1, setSpeedLevel),
      FIELD(bidirectional, 83, 1, setBidirectional),
      FIELD(cleanFlags, 84, 1, setCleanFlags),
      FIELD(byte85, 85, 1, setByte85),
      FIELD(directionFlags, 87, 1, setDirectionFlags),
      FIELD(suctionTime, 88, 1, setSuctionTime),
      FIELD(headSelectByte, 90, 1, setHeadSelectByte),
      FIELD(headConfig, 91, 1, setHeadConfig),
      FIELD(suctionTime2, 96, 1, setSuctionTime2),
      FIELD(suctionTime3, 97, 1, setSuctionTime3),
      FIELD(wipeDelay, 101, 1, setWipeDelay),
      FIELD(workTemperature, 102, 1, setWorkTemperature),
      FIELD(temperatureValid, 103, 1, setTemperatureValid),
      FIELD(suctionLevel, 104, 1, setSuctionLevel),
      FIELD(suctionTime4, 105, 1, setSuctionTime4),
      FIELD(deviceFlags, 106, 1, setDeviceFlags),
      FIELD(featherLevel, 109, 1, setFeatherLevel),
      FIELD(printStartPosition, 116, 2, setPrintStartPosition),
      FIELD(spitLength, 120, 2, setSpitLength),
      FIELD(jetStartPoint, 124, 2, setJetStartPoint),
      FIELD(word136, 136, 2, setWord136),
      FIELD(machineCode, 142, 2, setMachineCode),
      FIELD(mainBoardSerial, 148, 2, setMainBoardSerial),
      INDEXED(driverIo, 0, 156, setDriverIo),
      INDEXED(driverIo, 9, 165, setDriverIo),
      FIELD(stationTop, 166, 1, setStationTop),
      FIELD(printSpitCount, 167, 1, setPrintSpitCount),
      FIELD(suctionStandard, 168, 1, setSuctionStandard),
      FIELD(suctionCount, 169, 1, setSuctionCount),
      FIELD(temperatureSource, 170, 1, setTemperatureSource),
      FIELD(suctionLevel2, 172, 1, setSuctionLevel2),
      FIELD(secondaryInkSpeed, 173, 1, setSecondaryInkSpeed),
      FIELD(secondaryInkEnable, 174, 1, setSecondaryInkEnable),
      FIELD(startOffset, 177, 1, setStartOffset),
      FIELD(headSpacing, 179, 1, setHeadSpacing),
      FIELD(dryingDelay, 182, 1, setDryingDelay),
      FIELD(secondaryInkMaxTime, 183, 1, setSecondaryInkMaxTime),
      FIELD(cleanSpitCount, 184, 1, setCleanSpitCount),
      FIELD(bidirFine, 185, 1, setBidirFineByte),
      FIELD(carriageTravel, 192, 4, setCarriageTravel),
      FIELD(wiperDistance, 197, 1, setWiperDistance),
      FIELD(wiperSpeed, 198, 1, setWiperSpeed),
      FIELD(moistureSpitCount, 199, 1, setMoistureSpitCount),
      FIELD(unwindDelay, 200, 1, setUnwindDelay),
      FIELD(takeUpDelay, 201, 1, setTakeUpDelay),
      FIELD(yPosition, 202, 2, setYPosition),
      FIELD(colourBarWidth, 214, 1, setColourBarWidth),
      FIELD(colourBarMargin, 215, 1, setColourBarMargin),
      FIELD(spitDelay, 216, 1, setSpitDelay),
      FIELD(idleSpit, 218, 1, setIdleSpit),
      FIELD(whiteInkRate, 219, 1, setWhiteInkRate),
      FIELD(unwindForce, 220, 1, setUnwindForce),
      FIELD(cleanArea, 226, 2, setCleanArea),
      FIELD(suctionDepth, 234, 1, setSuctionDepth),
      FIELD(wiperDepth, 235, 1, setWiperDepth),
      FIELD(panelFlags, 236, 1, setPanelFlags),
      FIELD(nozzleTestCount, 237, 1, setNozzleTestCount),
      FIELD(driverIoMask, 238, 2, setDriverIoMask),
      FIELD(separationDelay, 242, 1, setSeparationDelay),
      FIELD(pumpInterval, 243, 1, setPumpInterval),
      FIELD(headWidth, 246, 2, setHeadWidth),
  };
  // Four different non-zero bytes, so a wrong byte order or width shows. Low byte first,
  // carriageTravel puts D4 C3 B2 A1 into bytes 192 to 195, and a two-byte field takes D4 C3.
  const uint32_t value = 0xA1B2C3D4;
  for (const FieldCase& f : fields) {
    SCOPED_TRACE(f.name);
    PrinterParameters block{};
    f.set(block, value);
    for (size_t i = 0; i < kParameterBlockBytes; ++i) {
      const bool inside = i >= f.offset && i < f.offset + f.width;
      const uint8_t expected = inside ? static_cast<uint8_t>(value >> (8 * (i - f.offset))) : 0;
      ASSERT_EQ(block.raw[i], expected) << "byte " << i;
    }
    // Width 4 is handled apart because shifting a 32-bit one by 32 is undefined in C++. Widths 1
    // and 2 give 0xFF and 0xFFFF.
    const uint32_t mask = f.width == 4 ? 0xFFFFFFFFu : (1u << (8 * f.width)) - 1;
    EXPECT_EQ(f.get(block), value & mask);
  }
}

TEST(Layout, DerivedHeadFieldsAndUvFields) {
  PrinterParameters block{};
  block.setHeadSelectByte(0x5A);
  EXPECT_EQ(block.headSelect(), 0x50);
  // Replaces the high nibble only: 0x5A becomes 0x3A, with the low nibble A kept.
  block.setHeadSelect(0x30);
  EXPECT_EQ(block.headSelectByte(), 0x3A);
  block.setHeadConfig(0x42);
  EXPECT_EQ(block.headCountIndex(), 2);
  EXPECT_EQ(block.headType(), 4);
  for (size_t i = 63; i <= 66; ++i) block.raw[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(block.uvMode(), 63);
  EXPECT_EQ(block.uvLeft(), 64);
  EXPECT_EQ(block.uvRight(), 65);
  EXPECT_EQ(block.uvWidth(), 66);
  // The identity is a pointer into the block itself, at the first of the bytes that
  // LoadParametersKeepIdentity preserves.
  EXPECT_EQ(block.identity(), block.raw + 132);
}

// The five known pass counts map to indexes 0 to 4, matching the five step fine entries. Any other
// count tested falls back to 0, so 5 passes share the entry of 2.
TEST(PassIndex, FromPassCount) {
  EXPECT_EQ(PassIndexOf(2), 0);
  EXPECT_EQ(PassIndexOf(3), 1);
  EXPECT_EQ(PassIndexOf(4), 2);
  EXPECT_EQ(PassIndexOf(6), 3);
  EXPECT_EQ(PassIndexOf(8), 4);
  EXPECT_EQ(PassIndexOf(5), 0);
  EXPECT_EQ(PassIndexOf(0), 0);
}

// The pointer and the reference lead to the same object, so a change made through one is seen
// through the other.
TEST(CurrentParameters, OneBlockForTheProcess) {
  EXPECT_EQ(GetPrinterParameters(), &CurrentParameters());
  EXPECT_EQ(ParameterBlockSize(), 252u);
}

}  // namespace
}  // namespace velmora
