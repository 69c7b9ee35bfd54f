// The wizard test images on the virtual printer: the page each print gives, read for the
// structure its generator draws, and how each print takes its page's values.
#include "calibration/test_images.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "calibration/resolution_tables.h"
#include "calibration_fixture.h"
#include "page_reading.h"

namespace velmora::calibration_test {
namespace {

TEST(PageFieldValue, ReadsSevenCharactersAsASignedNumber) {
  const struct {
    const char* text;
    int32_t value;
  } kCases[] = {{"12", 12},
                {"-5", -5},
                {"+3", 3},
                {"  7", 7},
                {"3x", 3},
                {"abc", 0},
                {"", 0},
                {"-", 0},
                {"12345678", 1234567},
                {"-1234567", -123456},
                {"0000042", 42},
                {"99999999", 9999999}};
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

void PrintTo(const AxisCase& c, std::ostream* os) {
  *os << "pass index " << int{c.passIndex};
}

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
                         [](const auto& p) {
                           return "PassIndex" + std::to_string(p.param.passIndex);
                         });

// The data swaths of the printer's latest job.
std::vector<vprinter::SwathRecord> DataSwaths(const vprinter::VirtualPrinter& printer) {
  std::vector<vprinter::SwathRecord> out;
  const auto reports = printer.Reports();
  if (reports.empty()) return out;
  for (const auto& s : reports.back().swaths) {
    if (s.dataBytes != 0) out.push_back(s);
  }
  return out;
}

// Every inked line of `plane` has its runs at multiples of `pitch` + `shift` (from `from` up to
// the page width), each `width` pixels wide with value `value`; returns the number of such lines.
int64_t ExpectBars(const DecodedPage& page, int plane, int64_t pitch, int64_t shift, int64_t width,
                   uint8_t value, int64_t from = 0) {
  int64_t lines = 0;
  for (int64_t line = page.FirstLine(); line < page.FirstLine() + page.LineCount(); ++line) {
    const std::vector<int64_t> starts = RunStarts(page, plane, line, from, page.Width());
    if (starts.empty()) continue;
    ++lines;
    for (int64_t x : starts) {
      EXPECT_EQ(((x - shift) % pitch + pitch) % pitch, 0)
          << "plane " << plane << " line " << line << " run at " << x;
      // A bar may run into the page's right edge.
      for (int64_t k = 0; k < width && x + k < page.Width(); ++k) {
        EXPECT_EQ(page.Value(plane, line, x + k), value);
      }
      EXPECT_EQ(page.Value(plane, line, x + width), 0) << "bar wider than " << width;
      if (::testing::Test::HasFailure()) return lines;
    }
  }
  return lines;
}

TEST_F(TestImages, BidirectionalSingleHeadPrintsThinBarsInTwoAlternatingPasses) {
  printer_.SetPageCrop(800, 0);
  ASSERT_TRUE(PrintBidirSingleHead(job(), block(), {0, "0", "3"}));
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_EQ(job().xResolution, 270);
  EXPECT_EQ(job().yResolution, 600);
  EXPECT_EQ(job().imageLines, 1801u);
  EXPECT_EQ(job().lineBits, 2u * (270 * 3000 / 254));
  EXPECT_EQ(job().bidirectional, 1);
  EXPECT_EQ(job().bidirFine, 3);
  const auto swaths = DataSwaths(printer_);
  ASSERT_EQ(swaths.size(), 2u) << "two passes carry data";
  EXPECT_NE(swaths[0].direction, swaths[1].direction);
  const auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  // Byte 0xC0 every 20 bytes: one large-drop pixel every 80 pixels, in every plane.
  for (int plane = 0; plane < 4; ++plane) {
    EXPECT_GT(ExpectBars(rebuilt->Page(), plane, 80, 0, 1, 3), 300) << "plane " << plane;
  }
}

TEST_F(TestImages, HorizontalHeadGapRightToLeftTakesBothGapFields) {
  MakeTwoHeadPrinter();
  printer_.SetPageCrop(400, 0);
  ASSERT_TRUE(PrintHeadGapHorizontal(job(), block(), {0, "261", "3", 1}));
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_EQ(job().fixedDirection, 1);
  EXPECT_EQ(job().bidirectional, 0);
  EXPECT_EQ(job().headCountIndex, 1);
  EXPECT_EQ(job().doubleHead, 1);
  EXPECT_EQ(job().headBOffsetForward, 5) << "low byte of 261";
  EXPECT_EQ(job().headBOffsetReverse, 3);
  EXPECT_EQ(job().yResolution, 1200);
  EXPECT_EQ(job().imageLines, 3601u);
  const auto swaths = DataSwaths(printer_);
  ASSERT_FALSE(swaths.empty());
  EXPECT_LE(swaths.size(), 100u);
  for (const auto& s : swaths) EXPECT_EQ(s.direction, 1);
  const auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  // 0xFF every L / 40 bytes: bars 4 pixels wide every 80 pixels (L = 804 at 270 dpi).
  ASSERT_EQ(job().lineBytes / 40, 20u);
  for (int plane = 0; plane < 4; ++plane) {
    EXPECT_GT(ExpectBars(rebuilt->Page(), plane, 80, 0, 4, 3), 1000) << "plane " << plane;
  }
  // Head B (white) prints with the R->L value 3 against the machine's 0: 3 pixels off.
  EXPECT_GT(ExpectBars(rebuilt->Page(), 4, 80, -3, 4, 3, 8), 1000);
}

TEST_F(TestImages, VerticalHeadGapPrintsLineGroupsEvery300Lines) {
  MakeTwoHeadPrinter();
  printer_.SetPageCrop(400, 0);
  ASSERT_TRUE(PrintHeadGapVertical(job(), block(), {0, "0"}));
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_EQ(job().xResolution, 450);
  EXPECT_EQ(job().imageLines, 1801u);
  EXPECT_EQ(job().fixedDirection, 1);
  EXPECT_LE(DataSwaths(printer_).size(), 100u);
  const auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  const DecodedPage& page = rebuilt->Page();
  std::vector<int64_t> groupStarts[5];
  for (int plane : {0, 4}) {
    const auto bands = Bands(SolidLines(page, plane, 100, 400), 1);
    // Three lines, a gap of one, one line; the groups 300 lines apart.
    ASSERT_GE(bands.size(), 10u) << "plane " << plane;
    for (size_t i = 0; i + 1 < bands.size(); i += 2) {
      EXPECT_EQ(bands[i].second - bands[i].first, 2) << "plane " << plane << " group " << i / 2;
      EXPECT_EQ(bands[i + 1].first, bands[i].first + 4);
      EXPECT_EQ(bands[i + 1].second, bands[i + 1].first);
      if (i >= 2) {
        EXPECT_EQ(bands[i].first - bands[i - 2].first, 300);
      }
      groupStarts[plane].push_back(bands[i].first);
    }
  }
  // Head B's lines lie on head A's when the page value is the machine's.
  EXPECT_EQ(groupStarts[0], groupStarts[4]);
  // Every plane has the solid block at the line start; plane 1 no horizontal lines.
  EXPECT_TRUE(SolidLines(page, 1, 100, 400).empty());
  EXPECT_GT(ExpectBars(page, 1, 100000, 0, 80, 3), 1000);
}

TEST_F(TestImages, BidirectionalTwoHeadPrintsBarsInSevenPasses) {
  MakeTwoHeadPrinter();
  printer_.SetPageCrop(400, 0);
  ASSERT_TRUE(PrintBidirTwoHead(job(), block(), {0, "0", "0"}));
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_EQ(job().imageLines, 2400u);
  EXPECT_EQ(job().bidirectional, 1);
  const auto swaths = DataSwaths(printer_);
  ASSERT_EQ(swaths.size(), 7u);
  for (size_t i = 1; i < swaths.size(); ++i)
    EXPECT_NE(swaths[i].direction, swaths[i - 1].direction);
  const auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  // 0xFF every L / 50 = 16 bytes: 4-pixel bars every 64 pixels. Seven passes end before head B
  // (a layer delay of 3119 lines behind) reaches the image: no white.
  ASSERT_EQ(job().lineBytes / 50, 16u);
  EXPECT_EQ(rebuilt->Stats().drops[4], 0u);
  for (int plane : {0, 1, 2, 3}) {
    EXPECT_GT(ExpectBars(rebuilt->Page(), plane, 64, 0, 4, 3), 1000) << "plane " << plane;
  }
}

TEST_F(TestImages, ComprehensiveDraftTwoPassesSolidEveryHundredLinesInAllPlanes) {
  MakeTwoHeadPrinter();
  printer_.SetPageCrop(400, 0);
  ASSERT_TRUE(PrintComprehensive(job(), block(), {0, 0}));
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_EQ(job().lineBits / 2, 3188u);
  EXPECT_EQ(job().imageLines, 1801u);
  EXPECT_EQ(job().bidirectional, 1);
  EXPECT_LE(DataSwaths(printer_).size(), 10u);
  const auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  const DecodedPage& page = rebuilt->Page();
  std::vector<int64_t> solid[5];
  for (int plane = 0; plane < 5; ++plane) {
    solid[plane] = SolidLines(page, plane, 0, 400);
    ASSERT_GE(solid[plane].size(), 17u) << "plane " << plane;
    for (size_t i = 1; i < solid[plane].size(); ++i) {
      EXPECT_EQ(solid[plane][i] - solid[plane][i - 1], 100) << "plane " << plane;
    }
  }
  for (int plane = 1; plane < 5; ++plane) EXPECT_EQ(solid[plane], solid[0]) << "plane " << plane;
  // The white plane has no background: only the bars of 0xF0 every 40 bytes (2 pixels every 160)
  // between the solid lines.
  const int64_t line = solid[0][0] + 50;
  EXPECT_EQ(RunStarts(page, 4, line, 0, 400), (std::vector<int64_t>{0, 160, 320}));
  EXPECT_EQ(page.Value(4, line, 1), 3);
  EXPECT_EQ(page.Value(4, line, 2), 0);
  // The dithered background fills plane 0's quarter (its first 797 pixels).
  int64_t inked = 0;
  for (int64_t x = 0; x < 400; ++x) inked += page.Value(0, line, x) != 0;
  EXPECT_GT(inked, 300);
}

TEST_F(TestImages, AFixedNoiseSeedRepeatsTheDitheredBackground) {
  MakeTwoHeadPrinter();
  printer_.SetPageCrop(400, 0);
  // Plane 0's background on 40 lines below the first solid line, one print per seed.
  auto background = [&](uint32_t seed) {
    SetImageNoiseSeed(seed);
    std::vector<uint8_t> packed;
    if (!PrintComprehensive(job(), block(), {0, 0})) return packed;
    const auto rebuilt = LastPage();
    if (!rebuilt) return packed;
    const auto solid = SolidLines(rebuilt->Page(), 0, 0, 400);
    if (solid.empty()) return packed;
    for (int64_t line = solid[0] + 1; line < solid[0] + 41; ++line) {
      const auto part = rebuilt->Page().PackedLine(0, line, 0, 400);
      packed.insert(packed.end(), part.begin(), part.end());
    }
    return packed;
  };
  const auto first = background(7);
  const auto again = background(7);
  const auto other = background(8);
  SetImageNoiseSeed(0);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
}

TEST_F(TestImages, PassIndexOneIsRefusedWithPixelYFail) {
  ASSERT_TRUE(PrintVerticalAxis(job(), block(), {1, "1000", "0"}));
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Pixel Y Fail"});
  EXPECT_EQ(job().yResolution, 900);
  EXPECT_TRUE(DataSwaths(printer_).empty());
  EXPECT_EQ(job().buffersAllocated.load(), 0);
}

TEST_F(TestImages, StepValueZeroIsRefusedByThePrintBaseSetup) {
  ASSERT_TRUE(PrintVerticalAxis(job(), block(), {0, "abc", "0"}));
  EXPECT_EQ(job().feedCalibration, 0u) << "text that is not a number reads as 0";
  EXPECT_EQ(job().errorCode.load(), 29);
  EXPECT_TRUE(DataSwaths(printer_).empty());
}

TEST_F(TestImages, NoParameterBlockNoLogNoJob) {
  SetActiveParamChannel(nullptr);
  EXPECT_FALSE(PrintComprehensive(job(), block(), {0, 0}));
  EXPECT_EQ(job().logPath[0], '\0');
  EXPECT_TRUE(printer_.Reports().empty());
}

}  // namespace
}  // namespace velmora::calibration_test
