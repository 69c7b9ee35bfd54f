// The vent-hole pattern: bounds from the four settings, the slots on the image grid, the widened
// white slots, refused settings, and the cutting of one stored line.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pipeline/vent_holes.h"

namespace velmora {
namespace {

VentHolePattern Pattern(VentHoleFields fields, uint32_t x, uint32_t y) {
  auto job = std::make_unique<PrintJob>();
  ClearJob(*job);
  VentHolePattern p{};
  EXPECT_TRUE(ReadVentHoleSettings(*job, fields, x, y, &p));
  return p;
}

// Pixels cleared in `line` (all pixels set before the cut), as [from, to) runs.
std::vector<std::pair<int, int>> ClearedRuns(const std::vector<uint8_t>& line) {
  std::vector<std::pair<int, int>> runs;
  const int pixels = static_cast<int>(line.size()) * 4;
  for (int x = 0; x < pixels; ++x) {
    const bool cleared = ((line[x / 4] >> (6 - 2 * (x % 4))) & 3) == 0;
    if (!cleared) continue;
    if (!runs.empty() && runs.back().second == x) {
      ++runs.back().second;
    } else {
      runs.push_back({x, x + 1});
    }
  }
  return runs;
}

std::vector<std::pair<int, int>> CutFullLine(const VentHolePattern& p, uint32_t bytes,
                                             uint32_t plane, uint32_t y) {
  std::vector<uint8_t> line(bytes, 0xFF);
  CutVentHoles(line.data(), bytes, plane, y, p);
  return ClearedRuns(line);
}

using Runs = std::vector<std::pair<int, int>>;

TEST(VentHolePattern, FiveMillimetreAreaAt360By720) {
  const VentHolePattern p = Pattern({"50", "10", "30", "0"}, 360, 720);
  EXPECT_EQ(p.area, 500);
  EXPECT_EQ(p.width, 100);
  EXPECT_EQ(p.length, 300);
  EXPECT_EQ(p.lengthFrom, 100);
  EXPECT_EQ(p.lengthTo, 399);
  EXPECT_EQ(p.widthFrom, 200);
  EXPECT_EQ(p.widthTo, 299);
  EXPECT_EQ(p.periodPixels, 141);
  EXPECT_EQ(p.periodLines, 283);
  // Slot 1 covers pixels 14..55 of lines 56..83.
  EXPECT_EQ(p.colour[0].lineFrom, 56);
  EXPECT_EQ(p.colour[0].lineTo, 84);
  EXPECT_EQ(p.colour[0].pixelFrom, 14);
  EXPECT_EQ(p.colour[0].pixelTo, 56);
  // Without widening the white slots are the colour slots.
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(p.white[s].lineFrom, p.colour[s].lineFrom);
    EXPECT_EQ(p.white[s].pixelTo, p.colour[s].pixelTo);
  }
}

TEST(VentHolePattern, CutsEverySlotOfTheLineInEveryPeriod) {
  const VentHolePattern p = Pattern({"50", "10", "30", "0"}, 360, 720);
  // 100 bytes = 400 pixels: periods start at 0, 141 and 282.
  struct Case {
    uint32_t y;
    Runs cleared;
  } cases[] = {
      {0, {}},  // in no slot's lines
      {27, {}},
      {28, {{99, 113}, {240, 254}, {381, 395}}},  // slot 3: along, top-right quarter
      {56, {{14, 56}, {99, 113}, {155, 197}, {240, 254}, {296, 338}, {381, 395}}},  // slots 1 and 3
      {83, {{14, 56}, {99, 113}, {155, 197}, {240, 254}, {296, 338}, {381, 395}}},
      {84, {{99, 113}, {240, 254}, {381, 395}}},
      {113, {}},
      {170, {{28, 42}, {169, 183}, {310, 324}}},  // slot 2: along, bottom-left
      {198,
       {{28, 42}, {85, 127}, {169, 183}, {226, 268}, {310, 324}, {367, 400}}},  // slots 2 and 4
      {283 + 56,
       {{14, 56}, {99, 113}, {155, 197}, {240, 254}, {296, 338}, {381, 395}}},  // next period
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutFullLine(p, 100, 0, c.y), c.cleared) << "line " << c.y;
    EXPECT_EQ(CutFullLine(p, 100, 3, c.y), c.cleared) << "line " << c.y;
  }
}

TEST(VentHolePattern, CutKeepsThePixelsOutsideTheSlots) {
  const VentHolePattern p = Pattern({"50", "10", "30", "0"}, 360, 720);
  std::vector<uint8_t> line(40);
  for (size_t i = 0; i < line.size(); ++i)
    line[i] = static_cast<uint8_t>(0x1B + 37 * i);  // mixed levels
  std::vector<uint8_t> cut = line;
  CutVentHoles(cut.data(), static_cast<uint32_t>(cut.size()), 1, 56, p);
  for (int x = 0; x < 160; ++x) {
    const int before = (line[x / 4] >> (6 - 2 * (x % 4))) & 3;
    const int after = (cut[x / 4] >> (6 - 2 * (x % 4))) & 3;
    const int m = x % 141;
    const bool inSlot = (m >= 14 && m < 56) || (m >= 99 && m < 113);
    EXPECT_EQ(after, inSlot ? 0 : before) << "pixel " << x;
  }
}

TEST(VentHolePattern, WhiteWideningClampsAtTheQuarter) {
  // e = 150 is larger than sL = 100: the white slot starts at the quarter's edge.
  const VentHolePattern p = Pattern({"50", "10", "30", "150"}, 360, 720);
  EXPECT_EQ(p.whiteLengthFrom, 0);
  EXPECT_EQ(p.whiteLengthTo, 499);  // 399 + 150 clamped to A - 1
  EXPECT_EQ(p.whiteWidthFrom, 50);
  EXPECT_EQ(p.whiteWidthTo, 449);
  // Slot 1 of the white plane: lines [Y(50), Y(449)), pixels [X(0), X(499)).
  EXPECT_EQ(p.white[0].lineFrom, 14);
  EXPECT_EQ(p.white[0].lineTo, 127);
  EXPECT_EQ(p.white[0].pixelFrom, 0);
  EXPECT_EQ(p.white[0].pixelTo, 70);
  // The colour planes keep their slots; plane 4 and above take the widened ones.
  EXPECT_EQ(CutFullLine(p, 40, 3, 20), Runs{});
  // Line 20 lies in white slots 1 ([0, 70)) and 3 ([X(550), X(949)) = [77, 134)).
  EXPECT_EQ(CutFullLine(p, 40, 4, 20), (Runs{{0, 70}, {77, 134}, {141, 160}}));
  EXPECT_EQ(CutFullLine(p, 40, 5, 20), (Runs{{0, 70}, {77, 134}, {141, 160}}));
}

TEST(VentHolePattern, AllFieldsEmptyCutsNothing) {
  const VentHolePattern p = Pattern({"", "", "", ""}, 360, 720);
  EXPECT_EQ(p.area, 1);
  EXPECT_EQ(p.width, 1);
  EXPECT_EQ(p.length, 1);
  EXPECT_EQ(p.widening, 0);
  EXPECT_EQ(p.periodPixels, 1);
  EXPECT_EQ(p.periodLines, 1);
  for (uint32_t plane = 0; plane < 5; ++plane) {
    for (uint32_t y = 0; y < 4; ++y) EXPECT_EQ(CutFullLine(p, 16, plane, y), Runs{});
  }
}

TEST(VentHolePattern, FieldsAreReadAsBoundedDecimalText) {
  struct Case {
    VentHoleFields fields;
    int32_t area, width, length, widening;
  } cases[] = {
      {{"50", "10", "30", "7"}, 500, 100, 300, 7},
      {{"abc", "x", "", "?"}, 1, 1, 1, 0},  // not a number reads as 0
      {{" 12mm", "+3", "0", "0"},
       120,
       30,
       1,
       0},  // leading blanks and sign; digits up to the first other
      {{"0000000000000050", "1", "1", "0"},
       50,
       10,
       10,
       0},  // only 15 characters are read: "000000000000005"
  };
  for (const Case& c : cases) {
    const VentHolePattern p = Pattern(c.fields, 300, 600);
    EXPECT_EQ(p.area, c.area) << c.fields.area;
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.length, c.length);
    EXPECT_EQ(p.widening, c.widening);
  }
}

TEST(VentHolePattern, RefusesSlotsLargerThanTheAreaAndOutOfRangeValues) {
  const VentHoleFields refused[] = {
      {"10", "11", "5", "0"},  // width beyond the area
      {"10", "5", "11", "0"},  // length beyond the area
      {"", "2", "", ""},       // empty area is 0.01 mm, a 0.2 mm slot does not fit
      {"-5", "1", "1", "0"},
      {"50", "10", "30", "-1"},
      {"999999999999999", "1", "1", "0"},  // 15 digits: far beyond 10 m
  };
  for (const VentHoleFields& f : refused) {
    auto job = std::make_unique<PrintJob>();
    ClearJob(*job);
    VentHolePattern p{};
    EXPECT_FALSE(ReadVentHoleSettings(*job, f, 360, 720, &p))
        << f.area << "," << f.width << "," << f.length;
  }
}

TEST(VentHoleSettingsText, SplitsTheCommandLineForm) {
  const VentHoleFields f = ParseVentHoleFields("50,10,30,5");
  EXPECT_EQ(f.area, "50");
  EXPECT_EQ(f.width, "10");
  EXPECT_EQ(f.length, "30");
  EXPECT_EQ(f.shrink, "5");
  const VentHoleFields g = ParseVentHoleFields("50,,30");
  EXPECT_EQ(g.area, "50");
  EXPECT_EQ(g.width, "");
  EXPECT_EQ(g.length, "30");
  EXPECT_EQ(g.shrink, "");
}

}  // namespace
}  // namespace velmora
