// The wizard test images on the virtual printer: the page each print gives, read for the
// structure its generator draws, and how each print takes its page's values.
#include <gtest/gtest.h>

#include <algorithm>

#include "calibration/resolution_tables.h"
#include "calibration/test_images.h"
#include "calibration_fixture.h"
#include "page_reading.h"

namespace velmora::calibration_test {
namespace {

TEST(PageFieldValue, ReadsSevenCharactersAsASignedNumber) {
  const struct {
    const char* text;
    int32_t value;
  } kCases[] = {{"12", 12},   {"-5", -5},          {"+3", 3},     {"  7", 7}, {"3x", 3},
                {"abc", 0},   {"", 0},             {"-", 0},      {"12345678", 1234567},
                {"-1234567", -123456}, {"0000042", 42}, {"99999999", 9999999}};
  for (const auto& c : kCases) EXPECT_EQ(PageFieldValue(c.text), c.value) << '"' << c.text << '"';
}

class TestImages : public CalibrationFixture {
 protected:
  void MakeTwoHeadPrinter() {
    EditPrinterBlock([](PrinterParameters& p) {
      p.setHeadSelect(kHeadA | kHeadB);
      p.setHeadConfig(0x01);
    });
  }
  // The first and last inked line of `plane` (fails when the plane is empty).
  std::pair<int64_t, int64_t> Inked(const DecodedPage& page, int plane) {
    int64_t first = 0, last = 0;
    EXPECT_TRUE(page.InkedLines(plane, first, last)) << "plane " << plane << " is empty";
    return {first, last};
  }
};

struct AxisCase {
  uint8_t passIndex;
  int64_t solidHeight;
  uint32_t quartersKept;  // the page keeps the quarters of this many planes
  uint32_t linesKept;     // and this many lines (two solid lines)
};

class VerticalAxis : public TestImages, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(VerticalAxis, NoiseQuartersCrossedBySolidLinesEvery600Lines) {
  const AxisCase c = GetParam();
  const uint32_t quarterPixels = 1332;  // a quarter of the 1332-byte line, in pixels
  printer_.SetPageCrop(c.quartersKept * quarterPixels, c.linesKept);
  ASSERT_TRUE(PrintVerticalAxis(job(), block(), {c.passIndex, "1000", "0"}));
  EXPECT_EQ(ui_.MessageCount(), 0u) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
  EXPECT_EQ(job().yResolution, YResolutionByPassIndex(c.passIndex));
  EXPECT_EQ(job().imageLines, 3u * job().yResolution + 1);
  EXPECT_EQ(job().xResolution, 450);
  EXPECT_EQ(job().feedCalibration, 1000u);
  EXPECT_EQ(job().bidirectional, 0);
  EXPECT_EQ(job().fixedDirection, 1);
  const auto reports = printer_.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].outcome, vprinter::JobOutcome::Ended);
  uint32_t dataSwaths = 0;
  for (const auto& s : reports[0].swaths) {
    if (s.dataBytes == 0) continue;
    ++dataSwaths;
    EXPECT_EQ(s.direction, 1);
  }
  EXPECT_LE(dataSwaths, 20u);

  const auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  const DecodedPage& page = rebuilt->Page();
  const int64_t quarter = job().lineBytes / 4 * 4;  // pixels of each plane's quarter
  // The solid lines: plane 0 inked across the quarters of the other planes.
  ASSERT_EQ(quarter, quarterPixels);
  const int64_t kept = c.quartersKept * quarter;
  const auto bands = Bands(SolidLines(page, 0, quarter, kept), 1);
  ASSERT_GE(bands.size(), 2u);
  for (const auto& b : bands) {
    if (b.first == page.FirstLine()) continue;  // cut by the page's top
    EXPECT_EQ(b.second - b.first + 1, c.solidHeight) << "band at " << b.first;
  }
  for (size_t i = 1; i < bands.size(); ++i) EXPECT_EQ(bands[i].second - bands[i - 1].second, 600);

  // Between the solid lines each colour plane has noise in its own quarter only.
  const int64_t line = bands[0].second + 300;
  for (int plane = 0; plane < 4; ++plane) {
    int64_t inside = 0;
    for (int64_t x = 0; x < kept; ++x) {
      const bool inked = page.Value(plane, line, x) != 0;
      const bool own = x >= plane * quarter && x < (plane + 1) * quarter;
      if (own) inside += inked;
      if (!own) {
        ASSERT_FALSE(inked) << "plane " << plane << " pixel " << x;
      }
    }
    if (static_cast<uint32_t>(plane) < c.quartersKept) {
      EXPECT_GT(inside, quarter * 9 / 10) << "plane " << plane << " noise";
    }
  }
  EXPECT_EQ(rebuilt->Stats().drops[4], 0u);
}

INSTANTIATE_TEST_SUITE_P(Passes, VerticalAxis,
                         ::testing::Values(AxisCase{0, 6, 4, 1100}, AxisCase{2, 4, 2, 1900}),
                         [](const auto& p) { return "PassIndex" + std::to_string(p.param.passIndex); });

}  // namespace
}  // namespace velmora::calibration_test
