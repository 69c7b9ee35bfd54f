// The virtual machine's mechanical state: its options, and what the rebuilt page shows of each
// error when the host's calibration value differs from it and when it equals it.
#include "vprinter/mechanics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calibration/test_images.h"
#include "calibration/test_print.h"
#include "calibration_fixture.h"
#include "page_reading.h"

namespace velmora::calibration_test {
namespace {

using velmora::DeadNozzleKey;
using vprinter::ApplyMechanicsOption;
using vprinter::Mechanics;

// Reverse offsets come as one value or four, and 256 and negatives are refused. Dead nozzles need
// head A or B, a row up to 7, a nozzle up to 399 and an ascending range; a trailing comma spoils
// the whole list. An unknown name such as feed-steps fails the same way.
TEST(MechanicsOptions, AcceptValidValuesAndRefuseOthers) {
  const struct {
    const char* name;
    const char* value;
    bool ok;
  } kCases[] = {
      {"reverse-offset", "5", true},       {"reverse-offset", "1,2,3,4", true},
      {"reverse-offset", "1,2", false},    {"reverse-offset", "1,2,3,4,5", false},
      {"reverse-offset", "256", false},    {"reverse-offset", "-1", false},
      {"reverse-offset", "", false},       {"head-b-forward", "250", true},
      {"head-b-reverse", "x", false},      {"head-b-vertical", "12", true},
      {"head-skew", "0.02", true},         {"head-skew", "-0.5", true},
      {"head-skew", "2", false},           {"head-skew", "nan", false},
      {"feed-per-step", "1.953125", true}, {"feed-per-step", "0", false},
      {"feed-per-step", "1e9", false},     {"feed-steps", "1", false},
      {"dead-nozzles", "A3:10", true},     {"dead-nozzles", "A0:0-399,B7:5", true},
      {"dead-nozzles", "C1:3", false},     {"dead-nozzles", "A8:1", false},
      {"dead-nozzles", "A1:400", false},   {"dead-nozzles", "A1:9-3", false},
      {"dead-nozzles", "A1:", false},      {"dead-nozzles", "", false},
      {"dead-nozzles", "A1:3,", false},
  };
  for (const auto& c : kCases) {
    Mechanics m;
    std::string why;
    EXPECT_EQ(ApplyMechanicsOption(c.name, c.value, m, &why), c.ok) << c.name << " " << c.value;
    if (!c.ok) {
      EXPECT_FALSE(why.empty());
    }
  }
  Mechanics m;
  ASSERT_TRUE(ApplyMechanicsOption("reverse-offset", "1,2,3,4", m, nullptr));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.reverseOffset[i], i + 1);
  // One value fills all four entries, overwriting what the earlier call set.
  ASSERT_TRUE(ApplyMechanicsOption("reverse-offset", "9", m, nullptr));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.reverseOffset[i], 9);
  // A range includes both ends, so 10-12 makes three keys, and heads A and B are numbered 0 and 1
  // in the key.
  ASSERT_TRUE(ApplyMechanicsOption("dead-nozzles", "A3:10-12,B0:7", m, nullptr));
  EXPECT_EQ(m.deadNozzles,
            (std::vector<uint32_t>{DeadNozzleKey(0, 3, 10), DeadNozzleKey(0, 3, 11),
                                   DeadNozzleKey(0, 3, 12), DeadNozzleKey(1, 0, 7)}));
  EXPECT_TRUE(m.Any());
}

TEST(Mechanics, NothingSetLeavesTheRebuildAsItWas) {
  DecoderGeometry g;
  g.xResolution = 360;
  g.yResolution = 1200;
  g.bidirOffset = 4;
  g.headBOffsetForward = 5;
  g.headBOffsetReverse = 6;
  g.headBVerticalOffset = 7;
  const Mechanics none;
  EXPECT_FALSE(none.Any());
  // Unset errors must not overwrite the offsets already in the geometry with zero.
  vprinter::ApplyMechanics(none, g);
  EXPECT_EQ(g.bidirOffset, 4);
  EXPECT_EQ(g.headBOffsetForward, 5);
  EXPECT_EQ(g.headBOffsetReverse, 6);
  EXPECT_EQ(g.headBVerticalOffset, 7);
  EXPECT_EQ(g.linesPerStep, 0);
  EXPECT_EQ(g.skewPerLine, 0);

  Mechanics m;
  // The geometry's 360 dpi picks entry 2; the 99 in entry 0 would show up if the wrong entry were
  // used.
  m.reverseOffset[2] = 11;  // 360 dpi
  m.reverseOffset[0] = 99;
  m.feedMicronsPerStep = 2.0;
  vprinter::ApplyMechanics(m, g);
  EXPECT_EQ(g.bidirOffset, 11);
  // Microns per step times lines per inch over 25400 microns per inch: 2.0 * 1200 / 25400 is about
  // 0.094 lines a step.
  EXPECT_DOUBLE_EQ(g.linesPerStep, 2.0 * 1200 / 25400);
}

class MachineErrors : public CalibrationFixture {
 protected:
  void MakeTwoHeadPrinter() {
    // The edit goes to the printer's committed block; the host's block() is left as it was.
    EditPrinterBlock([](PrinterParameters& p) {
      p.setHeadSelect(kHeadA | kHeadB);
      p.setHeadConfig(0x01);
    });
  }
};

TEST_F(MachineErrors, ALeaningHeadPrintsTheVerticalLinesAslant) {
  Mechanics m;
  // A feed matched to the step value 1000 leaves the lean as the only error on the page.
  m.feedMicronsPerStep = 1000.0 / 512;
  m.headSkew = 0.01;  // pixels per line
  printer_.SetMechanics(m);
  printer_.SetPageCrop(0, 1900);
  ASSERT_TRUE(RunTestPrint(job(), block(), kPatternVerticality, {.headA = true}));
  const auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  const DecodedPage& page = rebuilt->Page();
  const uint8_t p = job().passCount;
  // Line 0 on row 4 (even nozzles): its pixel moves right by the lean times the line's depth.
  const int64_t x0 = kVerticalityFirstColumn - job().rowOffset[4];
  for (uint32_t nozzle : {0u, 100u, 300u}) {
    const int64_t line = int64_t{nozzle} * p;
    const int64_t x = x0 + std::llround(m.headSkew * line);
    EXPECT_EQ(page.Value(3, line, x), 2) << "nozzle " << nozzle;
    // Nozzle 0 does not shift, so for it the old column is the inked one and must not be tested
    // for blank.
    if (x != x0) {
      EXPECT_EQ(page.Value(3, line, x0), 0) << "nozzle " << nozzle;
    }
  }
}

TEST_F(MachineErrors, DeadNozzlesLeaveTheirLinesOfTheNozzleCheckEmpty) {
  // Block 1 prints lane 0's first row (row 0, black) with large drops.
  constexpr uint32_t kBlock = 1;
  const uint8_t row = kLaneRows[NozzleBlockLane(kBlock)][0];
  ASSERT_EQ(NozzleBlockMask(kBlock), 0x0F);
  Mechanics m;
  ASSERT_TRUE(vprinter::ApplyMechanicsOption(
      "dead-nozzles", "A" + std::to_string(row) + ":37,A" + std::to_string(row) + ":100-101,B0:37",
      m, nullptr));
  printer_.SetMechanics(m);
  printer_.SetPageCrop(0, 900);
  ASSERT_TRUE(RunTestPrint(job(), block(), kPatternNozzleCheck, {.headA = true}));
  const auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  const DecodedPage& page = rebuilt->Page();
  // Aims 150 columns into block 1, at column 450, less the row's offset on the rebuilt page.
  const int64_t pixel = int64_t{300} * kBlock + 150 - job().rowOffset[row];
  ASSERT_GE(pixel, 0);
  const uint8_t p = job().passCount;
  // The living neighbours 36, 38, 99 and 102 show that exactly the named nozzles fail and that the
  // range takes no more than its two ends.
  for (uint32_t nozzle : {36u, 37u, 38u, 99u, 100u, 101u, 102u}) {
    const bool dead = nozzle == 37 || nozzle == 100 || nozzle == 101;
    EXPECT_EQ(page.Value(PlaneOfRow(row), int64_t{nozzle} * p, pixel), dead ? 0 : 2)
        << "nozzle " << nozzle;
  }
  // Head B's row 0 carries white; some of its blocks reach this page with nozzle 37 unprinted.
  int64_t whiteOn37 = 0, whiteOn36 = 0;
  for (int64_t x = 0; x < page.Width(); ++x) {
    whiteOn37 += page.Value(4, 37 * p, x) != 0;
    whiteOn36 += page.Value(4, 36 * p, x) != 0;
  }
  // Fewer is all that is asked, so the check does not rest on how many blocks reach the page.
  EXPECT_LT(whiteOn37, whiteOn36) << "head B row 0 nozzle 37 does not fire";
  // Three dead nozzles of head A's row and one of head B's row each miss the columns of their
  // 901-column bar that reach the page (the row's offset cuts off the first ones).
  ASSERT_LT(job().rowOffset[row], 901);
  // With an offset of 100, for example, each of the four loses 801 drops, 3204 together. The
  // offset must be below 901, or the unsigned product would wrap.
  EXPECT_EQ(rebuilt->Stats().dropsOnDeadNozzles, uint64_t{4} * (901 - job().rowOffset[row]));
}

TEST_F(MachineErrors, HeadBVerticalErrorShowsUntilThePageValueMatches) {
  MakeTwoHeadPrinter();
  Mechanics m;
  m.headBVertical = 5;
  printer_.SetMechanics(m);
  printer_.SetPageCrop(400, 0);
  // Collects the first line of each solid group exactly three lines high; band ends are inclusive,
  // hence the difference of 2. A missing page gives an empty list, which the size checks then
  // catch.
  auto groupStarts = [&](int plane) {
    const auto rebuilt = LastPage();
    std::vector<int64_t> starts;
    if (!rebuilt) return starts;
    for (const auto& b : Bands(SolidLines(rebuilt->Page(), plane, 100, 400), 1)) {
      if (b.second - b.first == 2) starts.push_back(b.first);
    }
    return starts;
  };
  ASSERT_TRUE(PrintHeadGapVertical(job(), block(), {0, "0"}));
  std::vector<int64_t> a = groupStarts(0), b = groupStarts(4);
  ASSERT_GE(a.size(), 3u);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i] - a[i], 5) << "head B 5 lines lower";

  ASSERT_TRUE(PrintHeadGapVertical(job(), block(), {0, "5"}));
  a = groupStarts(0);
  b = groupStarts(4);
  ASSERT_GE(a.size(), 3u);
  EXPECT_EQ(a, b) << "the page value equal to the machine's error lines the heads up";
}

TEST_F(MachineErrors, HeadBForwardErrorShowsUntilThePageValueMatches) {
  MakeTwoHeadPrinter();
  Mechanics m;
  m.headBForward = 4;
  printer_.SetMechanics(m);
  printer_.SetPageCrop(400, 0);
  // Forward passes (L->R): head B's bars against head A's, read on one line of each plane.
  auto offsetOfB = [&]() -> int64_t {
    const auto rebuilt = LastPage();
    // The values 997 to 999 stand for a step that failed. They lie far from the expected -4 and 0,
    // so the failed comparison names the step.
    if (!rebuilt) return 999;
    const DecodedPage& page = rebuilt->Page();
    int64_t first = 0, last = 0;
    if (!page.InkedLines(4, first, last)) return 998;
    const int64_t line = (first + last) / 2;
    const auto a = RunStarts(page, 0, line, 40, 400);
    const auto b = RunStarts(page, 4, line, 40, 400);
    if (a.empty() || b.empty()) return 997;
    // Negative means head B's first bar lies to the left of head A's.
    return b[0] - a[0];
  };
  ASSERT_TRUE(PrintHeadGapHorizontal(job(), block(), {0, "0", "0", 0}));
  EXPECT_EQ(offsetOfB(), -4);
  // The second field holds the forward value: 4 cancels the machine's 4 and the bars meet.
  ASSERT_TRUE(PrintHeadGapHorizontal(job(), block(), {0, "4", "0", 0}));
  EXPECT_EQ(offsetOfB(), 0);
}

}  // namespace
}  // namespace velmora::calibration_test
