// Feathering band width, feathering table, random tables and the white mask.
#include <gtest/gtest.h>

#include "head_data_fixture.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"

namespace velmora::testing {
namespace {

TEST(Feathering, BandWidthFromLevel) {
  // Two rows per level up to 100, then one row per level: 99 gives 198, 100 gives 200, 101 gives
  // 201 and 255 gives 355. The cases 100 and 101 pin the change of slope.
  const struct {
    uint8_t level;
    uint16_t rows;
  } cases[] = {{0, 0},     {1, 2},     {20, 40},   {50, 100}, {99, 198},
               {100, 200}, {101, 201}, {180, 280}, {255, 355}};
  for (const auto& c : cases) {
    PrintJob job{};
    job.featherLevel = c.level;
    FeatherSetup(job);
    EXPECT_EQ(job.featherRows, c.rows) << int(c.level);
  }
}

TEST(Feathering, BandRowsFireLessTheDeeperTheyAre) {
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  PrintJob job{};
  job.featherLevel = 20;  // F = 40, period 400
  FeatherSetup(job);
  ASSERT_EQ(job.featherRows, 40);
  // Counts the set bits of one band row over all four tables and one full period of 400 pixels,
  // 1600 samples in total.
  auto ones = [](uint32_t row) {
    uint32_t n = 0;
    for (uint32_t b = 0; b < 4; ++b) {
      for (uint32_t x = 0; x < 400; ++x) n += FeatherTableBit(b, row, x);
    }
    return n;
  };
  EXPECT_EQ(ones(0), 1600u);                             // the first band row prints everything
  // The share falls in step with depth: 1600 * (40 - 20) / 40 = 800. The table is random, hence a
  // range and not an exact count.
  EXPECT_NEAR(static_cast<double>(ones(20)), 800, 120);  // about half
  EXPECT_GE(ones(39), 10u);                              // about one in 40: 40 of 1600
  EXPECT_LE(ones(39), 80u);
  EXPECT_EQ(ones(40), 0u);  // beyond the band: never
  EXPECT_EQ(ones(200), 0u);
  // The table repeats with the period 10 F.
  EXPECT_EQ(FeatherTableBit(1, 20, 17), FeatherTableBit(1, 20, 417));
}

TEST(Feathering, RandomTablesHaveTheirProbabilities) {
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  PrintJob job{};
  // The feather level is still 0 here, so the random tables are filled even without a band.
  FeatherSetup(job);
  int half = 0;
  int eighth = 0;
  for (int i = 0; i < 256; ++i) {
    ASSERT_LE(job.randomHalf[i], 1);
    ASSERT_LE(job.randomEighth[i], 1);
    half += job.randomHalf[i];
    eighth += job.randomEighth[i];
  }
  // The means are 256 / 2 = 128 and 256 / 8 = 32. For independent draws the standard deviations
  // are 8 and about 5.3, so the margins are wide.
  EXPECT_NEAR(half, 128, 40);
  EXPECT_NEAR(eighth, 32, 20);
}

TEST(Feathering, FeatherBandKeepsWhatTheTableHoldsBack) {
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  // The fixture derives stepLines from the 40 feather rows given here, so they must match what
  // FeatherSetup computes from level 20.
  HeadDataJob h({300, 600, 30, 40, 0});
  PrintJob& job = h.job();
  job.featherLevel = 20;
  FeatherSetup(job);
  ASSERT_EQ(job.stepLines, 359);  // (400 - 40 - 2) / 2 * 2 + 1
  job.passIndex = 6;
  // The full row: 30 bytes of four pixels.
  const uint32_t width = 120;
  const int nozzleRow0 = job.stepLines;        // band row 0
  const int nozzleRow39 = job.stepLines + 39;  // deepest band row
  const int nozzleRow40 = job.stepLines + 40;  // beyond the band
  for (uint32_t x = 0; x < width; ++x) {
    for (int n : {nozzleRow0, nozzleRow39, nozzleRow40}) h.SetPixel(0, size_t(n) * 2, x, 3);
  }
  h.BuildPlane(0);
  for (uint32_t x = 0; x < width; ++x) {
    EXPECT_EQ(h.GetPixel(0, size_t(nozzleRow0) * 2, x), 0) << x;
    // A pixel reads 0 once this pass has taken it and stays 3 when it is left for the next one.
    // Pass 6 on plane 0 is expected to use table 2.
    EXPECT_EQ(h.GetPixel(0, size_t(nozzleRow39) * 2, x), FeatherTableBit(2, 39, x) ? 0 : 3) << x;
    EXPECT_EQ(h.GetPixel(0, size_t(nozzleRow40) * 2, x), 3) << x;
  }
}

TEST(Feathering, WithoutFeatheringAPixelGoesWithTheFirstPassThatCoversIt) {
  HeadDataJob h({300, 600, 6, 0, 0});
  PrintJob& job = h.job();
  // The step is odd while nozzles lie two rows apart, so successive passes alternate between even
  // and odd rows.
  const uint32_t step = job.stepLines;  // 399
  ASSERT_EQ(step, 399u);
  const size_t rows = 5 * step + 400 * 2;
  for (size_t r = 0; r < rows; ++r) h.SetPixel(1, r, 3, 2);
  std::vector<int> printedBy(rows, -1);
  for (int pass = 0; pass < 5; ++pass) {
    job.passIndex = static_cast<uint8_t>(pass);
    h.BuildPlane(1, size_t(pass) * step);
    for (size_t r = 0; r < rows; ++r) {
      // Taken pixels are cleared, so the first pass that finds a 0 here is the one that printed
      // the row.
      if (printedBy[r] < 0 && h.GetPixel(1, r, 3) == 0) printedBy[r] = pass;
    }
  }
  for (size_t r = 0; r < rows; ++r) {
    // The first pass k with r = k * step + n * 2 for a nozzle n < step.
    int expected = -1;
    for (int k = 0; k < 5 && expected < 0; ++k) {
      const int64_t d = int64_t(r) - int64_t(k) * step;
      // Row 798 goes to pass 2: pass 0 would need nozzle 399, which is not below the step, pass 1
      // is an odd distance away, and pass 2 starts there. Row 1 keeps -1, as no pass reaches it.
      if (d >= 0 && d % 2 == 0 && d / 2 < step) expected = k;
    }
    EXPECT_EQ(printedBy[r], expected) << "row " << r;
  }
}

TEST(WhiteMask, RatesAndPasses) {
  // The rate sets how many bits are on, and the pass rotates them left, modulo 8. Rate 50 gives
  // three bits, 0xE0 in pass 0; pass 9 rotates by one to 0xC1. Only exactly 100 gives all eight:
  // 99, 101 and 255 give seven.
  const struct {
    uint8_t rate;
    uint32_t pass;
    uint8_t mask;
  } cases[] = {{100, 3, 0xFF}, {0, 3, 0x00},  {50, 9, 0xC1},  {50, 0, 0xE0},  {27, 0, 0x80},
               {28, 1, 0x81},  {40, 2, 0x83}, {63, 4, 0x0F},  {75, 7, 0x7C},  {87, 0, 0xFC},
               {88, 0, 0xFE},  {99, 5, 0xDF}, {101, 2, 0xFB}, {255, 15, 0x7F}};
  for (const auto& c : cases) {
    EXPECT_EQ(WhiteMaskFor(c.rate, c.pass), c.mask) << int(c.rate) << "/" << c.pass;
  }
  PrintJob job{};
  job.whiteRate = 50;
  job.passNumber = 9;
  SetWhiteMask(job);
  EXPECT_EQ(job.whiteMask, 0xC1);
}

}  // namespace
}  // namespace velmora::testing
