// The print base setup: geometry from the parameter block, the width and feed checks, the row
// layout, the buffers and every way the setup fails.
#include "pipeline/print_base.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "base/byte_order.h"
#include "link/log.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "support/file_text.h"
#include "support/temp_home.h"
#include "ui/scripted_ui.h"

namespace velmora::testing {
namespace {

using Block = std::array<uint8_t, 252>;

void Put16(Block& b, size_t at, uint16_t v) {
  PutU16(b.data() + at, v);
}
void Put32(Block& b, size_t at, uint32_t v) {
  PutU32(b.data() + at, v);
}

// One head A (Dx5), speed level 10, feed calibration 1000, colour codes 3 0 1 2 2 1 0 3, full
// travel, jetting start 100 mm, no bars, white rate 100.
Block DefaultBlock() {
  // All bytes start at zero, so whatever is not set below is off: feathering, feed corrections,
  // bar and margin.
  Block b{};
  b[90] = 0x10;
  b[91] = 0x00;
  b[82] = 10;
  Put16(b, 72, 1000);
  const uint8_t seq[8] = {3, 0, 1, 2, 2, 1, 0, 3};
  for (int i = 0; i < 8; ++i) b[9 + i] = seq[i];
  Put16(b, 124, 100);
  b[219] = 100;
  return b;
}

// Each test changes the job or the parameter block and then calls Build, which hands both to the
// setup. Results are read back from the job's fields, the log file and the recorded message boxes.
class PrintBase : public ::testing::Test {
 protected:
  PrintBase() : home_("velmora_print_base"), job_(std::make_unique<PrintJob>()) {
    // The log is opened in the body, when the private home folder and the job both exist.
    OpenJobLog(job());
    SetImage(300, 600, 2000);
  }
  // This also runs after tests that failed to build or have freed already; freeing without buffers
  // does nothing.
  ~PrintBase() override { FreeBuffers(job()); }

  PrintJob& job() { return *job_; }

  // What a reader sets: 5 planes of 2-bit pixels stored as PhotoPrint lines.
  void SetImage(uint16_t x, uint16_t y, uint32_t pixels) {
    job().xResolution = x;
    job().yResolution = y;
    job().lineBits = pixels * 2;
    job().imageLines = 1000;
    job().bitsPerPixel = 2;
    job().colourCount = 5;
    // Four 2-bit pixels fit a byte, rounded up: 2000 pixels take 500 bytes.
    job().fileRowBytes = (pixels + 3) / 4;
    job().lineFormat = 2;
  }

  bool Build() { return Api_BuildPrintBase(job(), block_.data(), 252); }

  std::string LogText() { return FileText(job().logPath); }

  TempHome home_;
  platform::VirtualClock clock_;
  platform::ScopedClock scoped_{clock_};
  ui::ScriptedUi ui_;
  Block block_ = DefaultBlock();
  std::unique_ptr<PrintJob> job_;
};

TEST_F(PrintBase, ThreeHundredBySixHundredWithoutFeathering) {
  ASSERT_TRUE(Build());
  PrintJob& j = job();
  // 600 dpi over 300 gives 2 passes, and 5 colours x 2 passes make a round of 10. The round feeds
  // 10 x 399 = 3990 rows, while the history holds 10 x 400 = 4000.
  EXPECT_EQ(j.passCount, 2);
  EXPECT_EQ(j.stepLines, 399);
  EXPECT_EQ(j.roundPasses, 10);
  EXPECT_EQ(j.roundRows, 3990);
  EXPECT_EQ(j.roundAdvanceRows, 3990u);
  EXPECT_EQ(j.historyRows, 4000);
  EXPECT_EQ(j.dotClockMul, 1);
  EXPECT_EQ(j.dotClockDiv, 2);
  EXPECT_EQ(j.dotClockMulB, 1);
  EXPECT_EQ(j.dotClockDivB, 2);
  EXPECT_EQ(j.clockLead, 20);
  EXPECT_EQ(j.xResIndex, 1);
  EXPECT_EQ(j.firstPasses.load(), 1);
  const uint16_t offsets[8] = {300, 288, 204, 192, 108, 96, 12, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(j.rowOffset[i], offsets[i]) << i;
  EXPECT_EQ(j.errorCode.load(), 0);
  EXPECT_EQ(std::memcmp(CurrentParameters().raw, block_.data(), 252), 0);

  const std::string log = LogText();
  EXPECT_NE(log.find("Api_BuildPrintBase\n"), std::string::npos);
  EXPECT_NE(log.find("Nozzle, type:0, num:0, double:0,focus:0\n"), std::string::npos);
  EXPECT_NE(log.find("羽化模式:399-0,swathH:3990, Pass:2\n"), std::string::npos);
  // The width is logged in bits. Its 2000 pixels at 300 dpi are 169 mm, and 1000 lines at 600 dpi
  // are 42 mm.
  EXPECT_NE(log.find("图像4000x1000(169mmx42mm),分辨率:300x600, MaxC:5,Bitn:2, Pass:2\n"),
            std::string::npos);
  EXPECT_NE(log.find("速度: 10-46\n"), std::string::npos);
  EXPECT_NE(log.find("PHA:3-0, 1-2, 2-1\n"), std::string::npos);
  // With no travel and no reserve in the block, the limit is 2150 - 160 = 1990 mm.
  EXPECT_NE(log.find("最大打印范围:1990 mm - 0-0\n"), std::string::npos);
  EXPECT_NE(log.find("===============\r\n\n"), std::string::npos);
}

// The identity comes from the block of this reply, not from what an earlier read left in the job.
TEST_F(PrintBase, TakesTheBoardIdentityFromTheBlock) {
  block_[0] = 103;
  block_[1] = 7;
  Put16(block_, 2, 0xCAFE);
  Put16(block_, 4, 0xBEEF);
  Put16(block_, 6, 4321);
  Put16(block_, 142, 0x0A12);
  Put16(block_, 148, 54321);
  // Stale values that the block's 0x0A12 and 54321 must replace.
  job().mainBoardSerial = 1;
  job().machineCode = 2;
  ASSERT_TRUE(Build());
  const PrintJob& j = job();
  EXPECT_EQ(j.mainBoardVersion, 103);
  EXPECT_EQ(j.carriageBoardVersion, 7);
  EXPECT_EQ(j.carriageBoardCode, 0xCAFE);
  EXPECT_EQ(j.mainBoardCode, 0xBEEF);
  EXPECT_EQ(j.carriageBoardSerial, 4321);
  EXPECT_EQ(j.machineCode, 0x0A12);
  EXPECT_EQ(j.mainBoardSerial, 54321);
  // Versions are logged in decimal, the carriage's padded to three digits, and the board codes in
  // hexadecimal.
  EXPECT_NE(LogText().find("主板:103/BEEF,  编号:54321\n小车:007/CAFE,  编号:4321\n"),
            std::string::npos);
}

TEST_F(PrintBase, FeatheringHundredAtTwelveHundred) {
  block_[109] = 100;
  SetImage(300, 1200, 2000);
  ASSERT_TRUE(Build());
  // Level 100 takes 200 of the 400 rows. The largest step within the other 200 that is one more
  // than a multiple of 4 is 197.
  EXPECT_EQ(job().featherRows, 200);
  EXPECT_EQ(job().stepLines, 197);
  EXPECT_EQ(job().historyRows, 8000);
  EXPECT_EQ(job().roundRows, 197 * 20);
}

TEST_F(PrintBase, AdvanceIsOneMoreThanAMultipleOfThePassCount) {
  // The steps are pinned exactly, as the rule alone does not settle them: at 1800 dpi both 391 and
  // 397 are one more than a multiple of 6, and 391 is the one used.
  const struct {
    uint16_t y;
    uint8_t feather;
    uint16_t step;
  } cases[] = {{600, 0, 399},   {1200, 0, 397},   {1800, 0, 391},   {2400, 0, 393},
               {600, 100, 199}, {1200, 100, 197}, {1800, 100, 193}, {2400, 100, 193}};
  for (const auto& c : cases) {
    // ImageGeometry is called alone here, so the pass count that the full setup would supply is
    // filled in by hand.
    PrintJob j{};
    j.passCount = static_cast<uint8_t>(c.y / 300);
    j.yResolution = c.y;
    j.xResolution = 300;
    j.colourCount = 5;
    j.bitsPerPixel = 2;
    j.featherLevel = c.feather;
    ASSERT_TRUE(ImageGeometry(j));
    EXPECT_EQ(j.stepLines, c.step) << c.y << "/" << int(c.feather);
    EXPECT_EQ(j.roundPasses, 5 * j.passCount);
  }
}

TEST_F(PrintBase, PatternJobPrintsUnfeatheredUnlessAskedAndKeepsItsHeadFields) {
  // The block asks for feathering and a 5 mm colour bar, and its head layout is 0x10. A pattern
  // job must come out with neither, and with the double head that its own 0x30 stands for.
  block_[109] = 100;
  block_[214] = 5;
  job().patternJob = 1;
  job().headLayout = 0x30;
  job().headBVerticalOffset = 12;
  job().feedCalibration = 1000;  // set by the calibration wizard
  ASSERT_TRUE(Build());
  EXPECT_EQ(job().featherLevel, 0);
  EXPECT_EQ(job().featherRows, 0);
  EXPECT_EQ(job().doubleHead, 1);
  EXPECT_EQ(job().headBVerticalOffset, 12);
  EXPECT_EQ(job().colourBarBytes, 0u);
  EXPECT_NE(LogText().find("无羽化模式(1)!\n"), std::string::npos);
}

TEST_F(PrintBase, SpeedLevels) {
  EXPECT_EQ(CarriageSpeedFor(360, 5), 25);
  EXPECT_EQ(CarriageSpeedFor(360, 0), 0);
  EXPECT_EQ(CarriageSpeedFor(360, 10), 43);
  EXPECT_EQ(CarriageSpeedFor(270, 10), 52);
  EXPECT_EQ(CarriageSpeedFor(300, 10), 46);
  EXPECT_EQ(CarriageSpeedFor(450, 10), 34);
  // Levels 1 to 10 are shares of the top speed for the resolution, cut to whole numbers: 46 x 35 %
  // = 16.1 gives 16. Above 10 the level is taken as the speed itself.
  EXPECT_EQ(CarriageSpeedFor(300, 1), 16);  // 46 x 35 %
  EXPECT_EQ(CarriageSpeedFor(300, 9), 43);  // 46 x 95 %
  EXPECT_EQ(CarriageSpeedFor(300, 11), 11);
  EXPECT_EQ(CarriageSpeedFor(300, 200), 200);

  block_[82] = 5;
  SetImage(360, 600, 2000);
  ASSERT_TRUE(Build());
  EXPECT_EQ(job().carriageSpeed, 25);
  // The slot headers are filled during the setup, low byte first: 25 x 600 = 15000 is 0x3A98, so
  // byte 6 is 0x98 and byte 7 is 0x3A.
  EXPECT_EQ(job().swathSlots[3].header[6] | job().swathSlots[3].header[7] << 8, 25 * 600);
}

TEST_F(PrintBase, CarriageOffsetUsesAtLeastSixtyMillimetres) {
  // The jetting start and byte 179 are added before the minimum applies: 30 + 10 = 40 is raised to
  // 60, while 100 + 20 = 120 stays.
  Put16(block_, 124, 30);
  block_[179] = 10;
  ASSERT_TRUE(Build());
  EXPECT_EQ(job().carriageOffset, 206);  // (60 - 25) x 1500 / 254

  FreeBuffers(job());
  Put16(block_, 124, 100);
  block_[179] = 20;
  ASSERT_TRUE(Build());
  EXPECT_EQ(job().carriageOffset, 561);  // (120 - 25) x 1500 / 254
}

TEST_F(PrintBase, FeedCorrectionIsSignAndMagnitudeByPassIndex) {
  // Bit 7 is the sign and the other seven bits are the size, so 0x85 is -5 and not the -123 of
  // two's complement. The byte is 74 plus the pass index, which is 0 for 600 dpi, 2 for 1200 and 4
  // for 2400.
  const struct {
    uint16_t y;
    size_t at;
    uint8_t raw;
    int32_t correction;
  } cases[] = {
      {600, 74, 0x85, -5}, {600, 74, 0x05, 5}, {1200, 76, 0x83, -3}, {2400, 78, 0x7F, 127}};
  for (const auto& c : cases) {
    FreeBuffers(job());
    // A fresh block keeps the correction of the previous case from staying in its own byte.
    block_ = DefaultBlock();
    block_[c.at] = c.raw;
    SetImage(300, c.y, 2000);
    ASSERT_TRUE(Build());
    EXPECT_EQ(job().feedCorrection, c.correction) << c.y;
  }
}

TEST_F(PrintBase, MotorStepsFollowTheSignOfTheCorrection) {
  // stepsPerLine = 51200 / (600 x 1000) x 253.99999187200024; nominal span 400 lines: 8669 steps.
  const struct {
    uint8_t raw;
    uint16_t steps;
  } cases[] = {{0x00, 8647}, {0x85, 8642}, {0x05, 8652}};
  // 8669 / 400 x 399 = 8647.3, cut to 8647 steps for one feed. A correction of 5 moves that by
  // five steps, up or down.
  for (const auto& c : cases) {
    FreeBuffers(job());
    block_[74] = c.raw;
    ASSERT_TRUE(Build());
    EXPECT_NEAR(job().stepsPerLine, 21.674666, 1e-5);
    EXPECT_EQ(job().stepMotorSteps, c.steps) << int(c.raw);
  }
}

TEST_F(PrintBase, DoubleHeadFeedSpanLeavesOutHeadBOffset) {
  PrintJob j{};
  j.yResolution = 600;
  j.passCount = 2;
  j.feedCalibration = 1000;
  j.stepLines = 399;
  j.doubleHead = 1;
  j.headBVerticalOffset = 101;  // span (400 - 101) / 2 x 2 = 298
  ASSERT_TRUE(FeedGeometry(j));
  // 21.674666 x 298 = 6459.05 -> 6459; 6459 / 298 x 3990 = 86480.4 -> 8648.
  EXPECT_EQ(j.stepMotorSteps, 8648);
  // (400 - 399) / 2 is 0 in whole numbers. The span is a divisor in the step sum, so this has to
  // be refused.
  j.headBVerticalOffset = 399;  // no span left
  EXPECT_FALSE(FeedGeometry(j));
}

TEST_F(PrintBase, WidthLimitWithoutCarriageTravel) {
  // Travel 2150 mm, reserve 600 x 1016 / 6000 + 160 = 261 mm: 1889 mm printable.
  Put16(block_, 116, 600);
  SetImage(300, 600, 22312);  // 1889 mm
  ASSERT_TRUE(Build());
  // A width equal to the limit still prints; one millimetre more, below, is refused before any
  // buffer is allocated.
  EXPECT_EQ(job().maxPrintWidthMm, 1889);

  FreeBuffers(job());
  SetImage(300, 600, 22326);  // 1890 mm
  EXPECT_FALSE(Build());
  EXPECT_EQ(job().errorCode.load(), 4);
  EXPECT_EQ(job().buffersAllocated.load(), 0);
  const std::string log = LogText();
  EXPECT_NE(log.find("图像宽:44652(1890mm > 1889mm)\n\n"), std::string::npos);
  EXPECT_NE(log.find("打印图像超出机器最大宽度 1889\n"), std::string::npos);
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_EQ(ui_.Messages()[0].text, ErrorText(4));
}

TEST_F(PrintBase, WidthLimitFromCarriageTravel) {
  // A travel in the block takes the place of the fixed 2150 mm. It counts in 1/600 inch: 60000 /
  // 600 = 100 inches.
  Put32(block_, 192, 60000);  // 100 inch: 2540 mm, less 160 mm reserve
  ASSERT_TRUE(CheckMaxWidth(job(), block_.data()));
  EXPECT_EQ(job().maxPrintWidthMm, 2380);
  // A width that only wraps round as a 16-bit number is still too wide.
  job().lineBits = 2 * 785860;  // 66536 mm, 1000 as a 16-bit number
  EXPECT_FALSE(CheckMaxWidth(job(), block_.data()));
}

TEST_F(PrintBase, RowStrideHoldsLeadAndLineInWholeDotClockUnits) {
  // `perMm` is whole bytes per millimetre at 2 bits a pixel, rounded down: 300 dpi is 75 bytes an
  // inch, or 2.95 a millimetre, which gives 2. `unit` is what the stride must be a multiple of.
  const struct {
    uint16_t x;
    uint32_t unit;
    uint32_t perMm;
  } cases[] = {{270, 27, 2}, {300, 6, 2}, {360, 36, 3}, {450, 9, 4}};
  for (const auto& c : cases) {
    for (uint32_t pixels : {1u, 1000u, 1001u, 4003u}) {
      FreeBuffers(job());
      block_ = DefaultBlock();
      block_[214] = 5;  // colour bar, mm
      block_[215] = 3;  // margin, mm
      SetImage(c.x, 600, pixels);
      ASSERT_TRUE(Build()) << c.x;
      const PrintJob& j = job();
      EXPECT_EQ(j.colourBarBytes, 5 * c.perMm);
      EXPECT_EQ(j.marginBytes, 3 * c.perMm);
      // The lead is the margin plus 20 mm. At 300 dpi and 1000 pixels it is 6 + 40 = 46 bytes;
      // with the 250-byte line that makes 296, rounded up to a stride of 300 with a tail of 4.
      EXPECT_EQ(j.rowLeadBytes, 3 * c.perMm + 20 * c.perMm);
      EXPECT_EQ(j.rowStride % c.unit, 0u) << c.x << " " << pixels;
      EXPECT_GE(j.rowStride, j.rowLeadBytes + j.lineBytes);
      // Together with the check above, this allows only the smallest stride that fits.
      EXPECT_LT(j.rowStride, j.rowLeadBytes + j.lineBytes + c.unit);
      EXPECT_EQ(j.rowTailBytes, j.rowStride - j.rowLeadBytes - j.lineBytes);
      EXPECT_EQ(PassBufferBytes(j), size_t{2} * j.rowStride * 4000);
    }
  }
}

TEST_F(PrintBase, LineBytesByFileFormat) {
  // Formats 0 and 2 take the row size given by the file. Format 1 rounds the bits up to 4-byte
  // words and format 3 to 8-byte words: 130 bits need 17 bytes, which become 20 and 24.
  const struct {
    uint8_t format;
    uint32_t bits;
    uint32_t fileBytes;
    uint32_t lineBytes;
  } cases[] = {{0, 100, 33, 33}, {2, 100, 40, 40}, {1, 100, 0, 16},
               {1, 130, 0, 20},  {3, 100, 0, 16},  {3, 130, 0, 24}};
  for (const auto& c : cases) {
    FreeBuffers(job());
    job().lineFormat = c.format;
    job().lineBits = c.bits;
    job().fileRowBytes = c.fileBytes;
    ASSERT_TRUE(Build());
    EXPECT_EQ(job().lineBytes, c.lineBytes) << int(c.format) << " " << c.bits;
  }
}

TEST_F(PrintBase, HeadArrangement) {
  const struct {
    uint8_t select;
    uint8_t config;
    uint8_t doubleHead;
    uint8_t focus;
    uint8_t twoHeads;
  } cases[] = {
      {0x10, 0x00, 0, 0, 0}, {0x20, 0x21, 0, 1, 1}, {0x30, 0x41, 1, 4, 1}, {0x40, 0x02, 0, 4, 0}};
  for (const auto& c : cases) {
    FreeBuffers(job());
    // Cleared by hand so that a 1 from an earlier case cannot show up in a case that expects 0.
    job().twoHeads = 0;
    block_[90] = c.select | 0x05;  // the low nibble is carried, not used
    block_[91] = c.config;
    // Only the high nibble of byte 90 reaches the layout, and the high nibble of byte 91 is the
    // nozzle type. Layouts 0x20 and 0x30 have two heads, but only 0x30 counts as a double head.
    ASSERT_TRUE(Build());
    EXPECT_EQ(job().headLayout, c.select);
    EXPECT_EQ(job().doubleHead, c.doubleHead);
    EXPECT_EQ(job().headFocus, c.focus);
    EXPECT_EQ(job().twoHeads, c.twoHeads);
    EXPECT_EQ(job().nozzleType, c.config >> 4);
  }
}

TEST_F(PrintBase, PrintFileFieldsComeFromTheBlockByResolutionAndPassIndex) {
  block_[41 + 2] = 7;   // bidirValue[360 dpi]
  // 1800 dpi has pass index 3, so the 44 below must be picked; this 33 shows up if the index is
  // wrong. The horizontal tables use index 2 for 360 dpi.
  block_[45 + 1] = 33;  // headGapVertical[pass index 1: 900 would be; use 1800 -> 3]
  block_[45 + 3] = 44;
  block_[50 + 2] = 11;
  block_[59 + 2] = 12;
  block_[219] = 60;
  block_[83] = 1;
  block_[87] = 0x20;
  block_[103] = 255;
  block_[102] = 37;
  block_[170] = 1;
  SetImage(360, 1800, 2000);
  ASSERT_TRUE(Build());
  EXPECT_EQ(job().bidirOffset, 7);
  EXPECT_EQ(job().headBVerticalOffset, 44);
  EXPECT_EQ(job().headBOffsetForward, 11);
  EXPECT_EQ(job().headBOffsetReverse, 12);
  EXPECT_EQ(job().whiteRate, 60);
  EXPECT_EQ(job().bidirectional, 1);
  EXPECT_EQ(job().fixedDirection, 1);
  EXPECT_NE(LogText().find("工作温度(主板感应):37\n"), std::string::npos);
}

TEST_F(PrintBase, BadResolutionsShowABoxAndSetNoError) {
  const struct {
    uint16_t x;
    uint16_t y;
    const char* text;
  } cases[] = {{280, 600, "Fail Pixel X"},
               {0, 600, "Fail Pixel X"},
               {300, 900, "Pixel Y Fail"},
               {450, 0, "Pixel Y Fail"}};
  for (const auto& c : cases) {
    // Records pile up over the loop, so they are cleared to make the count of one box hold for
    // each case.
    ui_.ClearRecords();
    SetImage(c.x, c.y, 2000);
    EXPECT_FALSE(Build());
    EXPECT_EQ(job().errorCode.load(), 0);
    EXPECT_EQ(job().buffersAllocated.load(), 0);
    ASSERT_EQ(ui_.MessageCount(), 1u);
    EXPECT_EQ(ui_.Messages()[0].text, c.text);
    EXPECT_EQ(ui_.Messages()[0].caption, "Error");
  }
}

TEST_F(PrintBase, ImageFailuresSetError32) {
  job().colourCount = 4;
  EXPECT_FALSE(Build());
  EXPECT_EQ(job().errorCode.load(), 32);
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_EQ(ui_.Messages()[0].text, ErrorText(32));

  // The code is reset so that the second 32 can only come from the pixel depth check.
  job().errorCode = 0;
  job().colourCount = 5;
  job().bitsPerPixel = 1;
  EXPECT_FALSE(Build());
  EXPECT_EQ(job().errorCode.load(), 32);
  EXPECT_NE(LogText().find("图像位模式异常:1!=2\n"), std::string::npos);
  EXPECT_EQ(job().buffersAllocated.load(), 0);
}

TEST_F(PrintBase, ZeroFeedCalibrationSetsError29) {
  // The steps per line are divided by this calibration, so zero has no usable result. The log
  // shows the resolution and the value, 600-0.
  Put16(block_, 72, 0);
  EXPECT_FALSE(Build());
  EXPECT_EQ(job().errorCode.load(), 29);
  EXPECT_NE(LogText().find("步进计量输入值异常:600-0\n"), std::string::npos);
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_EQ(ui_.Messages()[0].text, ErrorText(29));
  EXPECT_EQ(job().buffersAllocated.load(), 0);
}

TEST_F(PrintBase, ShortBlockIsRefusedBeforeAnythingIsRead) {
  // One byte short, then a null block with the right length. A pass count still at zero shows that
  // the setup stopped before it worked out anything.
  EXPECT_FALSE(Api_BuildPrintBase(job(), block_.data(), 251));
  EXPECT_FALSE(Api_BuildPrintBase(job(), nullptr, 252));
  EXPECT_EQ(job().passCount, 0);
  EXPECT_EQ(job().buffersAllocated.load(), 0);
}

TEST_F(PrintBase, BuffersTooLargeForTheSwathSizeFailWithError5) {
  // A print-file row so long that a swath buffer could not be addressed.
  job().fileRowBytes = 0x40000000;
  EXPECT_FALSE(Build());
  EXPECT_EQ(job().errorCode.load(), 5);
  EXPECT_EQ(job().buffersAllocated.load(), 0);
  // A failed allocation must leave no pointer behind, because the fixture still calls FreeBuffers
  // on this job.
  for (auto* p : job().pPassBuffer) EXPECT_EQ(p, nullptr);
  for (auto& s : job().swathSlots) EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(job().pStaging, nullptr);
  EXPECT_NE(LogText().find("mem: malloc PrintOutBuf fail! 0-"), std::string::npos);
}

TEST_F(PrintBase, BuffersAreZeroedSlotsFreeAndFreeingTwiceIsHarmless) {
  // Leftovers of an earlier print: the setup has to put the queue, the swath count, the slot
  // states and the headers back to their start values.
  job().queueWriteIndex = 4;
  job().swathNumber = 9;
  job().swathSlots[2].state = kSwathSending;
  job().swathSlots[2].header[20] = 0x55;
  ASSERT_TRUE(Build());
  PrintJob& j = job();
  EXPECT_EQ(j.buffersAllocated.load(), 1);
  EXPECT_EQ(j.swathSpan, 320);  // (300 + 2 + 19) / 2 x 2
  // The 500-byte line rounded up to a multiple of 6.
  EXPECT_EQ(j.rowStride, 504u);
  // (320 + 1008 + 256) x 3200 = 5068800, the second size in the log line checked at the end.
  EXPECT_EQ(j.swathBufferSize, (320u + 2 * 504 + 256) * 3200);
  for (auto* p : j.pPassBuffer) {
    ASSERT_NE(p, nullptr);
    // A sample of nearly a thousand bytes per 4 MB buffer keeps the test quick, and a step just
    // over 4096 lands at a different place in each page.
    for (size_t i = 0; i < PassBufferBytes(j); i += 4099) ASSERT_EQ(p[i], 0);
  }
  for (auto& s : j.swathSlots) {
    EXPECT_NE(s.data, nullptr);
    EXPECT_EQ(s.state.load(), kSwathFree);
    EXPECT_EQ(s.header[20], 0);
    EXPECT_EQ(s.header[5], 0);
  }
  EXPECT_NE(j.pStaging, nullptr);
  EXPECT_EQ(j.queueWriteIndex.load(), 0);
  EXPECT_EQ(j.swathNumber.load(), 0u);
  EXPECT_EQ(j.pOpenSwath, nullptr);

  FreeBuffers(j);
  EXPECT_EQ(j.buffersAllocated.load(), 0);
  EXPECT_EQ(j.pStaging, nullptr);
  for (auto* p : j.pPassBuffer) EXPECT_EQ(p, nullptr);
  for (auto& s : j.swathSlots) EXPECT_EQ(s.data, nullptr);
  // The second call finds the buffers already gone and must not log again; a second entry would
  // make the first and last positions below differ.
  FreeBuffers(j);
  const std::string log = LogText();
  EXPECT_EQ(log.find("mem: free --"), log.rfind("mem: free --"));              // logged once
  EXPECT_NE(log.find("mem: malloc 5, 4032000-5068800\n"), std::string::npos);  // 2 x 504 x 4000
}

}  // namespace
}  // namespace velmora::testing
