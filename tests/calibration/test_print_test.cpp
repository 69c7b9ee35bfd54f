// Staging-buffer test prints on the virtual printer: the nozzle check, the verticality check and
// the codes the print base setup refuses.
#include "calibration/test_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "calibration_fixture.h"
#include "page_reading.h"

namespace velmora::calibration_test {
namespace {

using TestPrint = CalibrationFixture;

TEST_F(TestPrint, NozzleCheckPrintsTwentyFourBlocksWithTheirDropSizes) {
  printer_.SetPageCrop(0, 900);  // the nozzles read below lie in the first 900 lines
  ASSERT_TRUE(RunTestPrint(job(), block(), kPatternNozzleCheck, {.headA = true}));
  EXPECT_EQ(ui_.MessageCount(), 0u) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
  const auto reports = printer_.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].outcome, vprinter::JobOutcome::Ended);
  ASSERT_EQ(reports[0].swaths.size(), 1u) << "one pass";
  EXPECT_EQ(reports[0].swaths[0].direction, 0);
  EXPECT_EQ(job().carriageSpeed, 25);
  EXPECT_EQ(job().xResolution, 360);
  EXPECT_EQ(job().passCount, 6);
  EXPECT_EQ(job().buffersAllocated.load(), 0);

  const auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  const DecodedPage& page = rebuilt->Page();
  const uint8_t p = job().passCount;
  for (uint32_t b = 0; b < kNozzleBlocks; ++b) {
    const uint8_t lane = NozzleBlockLane(b);
    const uint8_t mask = NozzleBlockMask(b);
    const uint8_t row = kLaneRows[lane][(mask & 0xF0) != 0 ? 1 : 0];
    const uint8_t value = (mask == 0x0F || mask == 0xF0) ? 2 : 1;  // one large or one small drop
    // A column of the block that lands on the page for this row (the rows sit up to 360
    // columns apart, so the first blocks of the far rows fall before the page's left edge).
    int64_t pixel = -1;
    for (int64_t c = int64_t{300} * b + 1; c < int64_t{300} * b + 300 && pixel < 0; ++c) {
      if (c >= job().rowOffset[row]) pixel = c - job().rowOffset[row];
    }
    if (pixel < 0) continue;
    ASSERT_LT(pixel, page.Width());
    for (uint32_t nozzle : {0u, 37u, 100u, 137u}) {
      const int64_t line = int64_t{nozzle} * p;
      EXPECT_EQ(page.Value(PlaneOfRow(row), line, pixel), value)
          << "block " << b << " head A row " << int{row} << " nozzle " << nozzle;
      // Head B's row of the same lane prints white.
      EXPECT_EQ(page.Value(4, line, pixel), value) << "block " << b << " head B nozzle " << nozzle;
      // Between the nozzles nothing.
      EXPECT_EQ(page.Value(PlaneOfRow(row), line + 1, pixel), 0);
    }
  }
  // Every nozzle of every row of both heads fired (drops off the kept page count as outside).
  const DecodeStats& stats = rebuilt->Stats();
  EXPECT_EQ(stats.invalidCodes, 0u);
  uint64_t drops = 0;
  for (int plane = 0; plane < kDecodedPlanes; ++plane) drops += stats.drops[plane];
  // Each of the 8 bars (3 blocks of one lane row, neighbours sharing a column) covers 901
  // columns with 400 nozzles of both heads.
  EXPECT_EQ(drops + stats.dropsOutsideRow, uint64_t{8} * (3 * 301 - 2) * 400 * 2)
      << "every nozzle of every row of both heads";
}

TEST_F(TestPrint, NozzleCheckWithoutHeadBoxesStillDrawsEveryBlock) {
  printer_.SetPageCrop(0, 100);
  ASSERT_TRUE(RunTestPrint(job(), block(), kPatternNozzleCheck, {}));
  const auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_GT(rebuilt->Stats().drops[4], 0u) << "head B's slots are drawn too";
  for (int plane = 0; plane < 4; ++plane) EXPECT_GT(rebuilt->Stats().drops[plane], 0u);
}

class Verticality : public CalibrationFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(Verticality, LinesOfLaneThreeInTwoBands) {
  const bool rightToLeft = GetParam();
  // The paper moves by the motor steps of each pass, as a real machine's does.
  vprinter::Mechanics m;
  m.feedMicronsPerStep = 1000.0 / 512;  // exactly what the printer's step value 1000 assumes
  printer_.SetMechanics(m);
  printer_.SetPageCrop(0, 3000);  // both bands down to the nozzles read below
  ASSERT_TRUE(RunTestPrint(job(), block(), kPatternVerticality,
                           {.headA = true, .rightToLeft = rightToLeft}));
  const auto reports = printer_.Reports();
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].swaths.size(), 2u) << "two passes from the same buffer";
  for (const auto& s : reports[0].swaths) EXPECT_EQ(s.direction, rightToLeft ? 1 : 0);
  EXPECT_EQ(job().xResolution, 270);

  const auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  const DecodedPage& page = rebuilt->Page();
  const DecodeStats& stats = rebuilt->Stats();
  const uint8_t p = job().passCount;
  const int64_t width = page.Width();
  ASSERT_EQ(width, int64_t{4} * (job().lineBits >> 3)) << "the pass is as long as the pattern line";
  // Where line k of row `row` lands; the lines drawn beyond the end of the pass (columns past
  // the row's last pixel) are not printed.
  auto pixelOf = [&](uint32_t k, uint8_t row) -> int64_t {
    const int64_t column = kVerticalityFirstColumn + kVerticalityLinePitch * k;
    const int64_t x = rightToLeft
                          ? width - 1 - (column - (job().rowOffset[0] - job().rowOffset[row]))
                          : column - job().rowOffset[row];
    return x >= 0 && x < width ? x : -1;
  };
  uint32_t onPage = 0;
  while (onPage < kVerticalityLines && pixelOf(onPage, 3) >= 0 && pixelOf(onPage, 4) >= 0) ++onPage;
  EXPECT_EQ(onPage, 38u) << "at 270 dpi the pass ends after 38 of the 43 lines drawn";
  // Lane 3 of head A only: rows 4 and 3, both yellow; both passes print the same lines.
  EXPECT_EQ(stats.drops[0] + stats.drops[1] + stats.drops[2] + stats.drops[4], 0u);
  EXPECT_EQ(stats.drops[3] + stats.dropsOutsideRow, uint64_t{2} * kVerticalityLines * 400);

  const int64_t band = std::llround(job().stepMotorSteps * m.feedMicronsPerStep * 1800 / 25400.0);
  EXPECT_GT(band, int64_t{400} * p - 100) << "the second band lies one band lower";
  for (int64_t bandStart : {int64_t{0}, band}) {
    for (uint32_t nozzle : {10u, 11u, 60u, 61u, 98u, 99u}) {  // clear of the bands' overlap
      const uint8_t row = nozzle % 2 == 0 ? 4 : 3;  // even nozzles on row 4, odd ones on row 3
      const int64_t line = bandStart + int64_t{nozzle} * p;
      ASSERT_EQ(RunStarts(page, 3, line, 0, width).size(), onPage) << "page line " << line;
      for (uint32_t k = 0; k < onPage; ++k) {
        EXPECT_EQ(page.Value(3, line, pixelOf(k, row)), 2)
            << "line " << k << " at page line " << line;
      }
      EXPECT_EQ(RunStarts(page, 3, line + 1, 0, width).size(), 0u) << "between the nozzles";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Directions, Verticality, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "RightToLeft" : "LeftToRight"; });

class RefusedCode : public CalibrationFixture, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(RefusedCode, EndsWithPixelYFailAndPrintsNothing) {
  ASSERT_TRUE(RunTestPrint(job(), block(), GetParam(), {.headA = true}));
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Pixel Y Fail");
  EXPECT_EQ(ui_.Messages()[0].caption, "Error");
  EXPECT_EQ(job().yResolution, 900);
  EXPECT_EQ(job().buffersAllocated.load(), 0);
  EXPECT_EQ(job().swathNumber.load(), 0u);
  for (const auto& r : printer_.Reports()) EXPECT_TRUE(r.swaths.empty());
  EXPECT_EQ(printer_.Page(printer_.Reports().empty() ? 1 : printer_.Reports().back().jobNumber),
            nullptr)
      << "no job was started";
}

INSTANTIATE_TEST_SUITE_P(DialogCodes, RefusedCode, ::testing::Values(17, 1, 2, 6, 7, 9, 10, 12, 16),
                         [](const auto& p) { return "Code" + std::to_string(p.param); });

TEST_F(TestPrint, NoParameterBlockNoJob) {
  SetActiveParamChannel(nullptr);  // a channel that refuses every command: no printer
  EXPECT_FALSE(RunTestPrint(job(), block(), kPatternNozzleCheck, {.headA = true}));
  EXPECT_TRUE(printer_.Reports().empty());
  EXPECT_FALSE(printer_.OpenReport().has_value());
  EXPECT_EQ(job().logPath[0], '\0') << "no log is opened";
}

}  // namespace
}  // namespace velmora::calibration_test
