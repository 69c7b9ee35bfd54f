// Where single dots land in the head data.
#include <gtest/gtest.h>

#include "head_data_fixture.h"
#include "pipeline/print_job.h"

namespace velmora::testing {
namespace {

using Bytes = std::vector<std::pair<uint32_t, uint8_t>>;

constexpr uint32_t kColumn = 1600;

struct DotCase {
  const char* name;
  int plane;
  int nozzle;
  uint32_t pixel;
  uint8_t value;
  bool reverse;
  uint8_t randomBit;  // randomEighth / randomHalf entries
  Bytes expected;
};

class SingleDot : public ::testing::TestWithParam<DotCase> {};

TEST_P(SingleDot, LandsInItsByteAndBits) {
  const DotCase& c = GetParam();
  HeadDataJob h;
  PrintJob& job = h.job();
  job.reverse = c.reverse ? 1 : 0;
  job.bidirOffset = 5;
  for (auto& v : job.randomEighth) v = c.randomBit;
  for (auto& v : job.randomHalf) v = c.randomBit;
  job.whiteMask = 0xC1;
  h.SetPixel(c.plane, static_cast<size_t>(c.nozzle) * job.passCount, c.pixel, c.value);
  h.BuildPlane(c.plane);
  EXPECT_EQ(h.StagingBytesSet(), c.expected);
  EXPECT_EQ(h.GetPixel(c.plane, static_cast<size_t>(c.nozzle) * job.passCount, c.pixel), 0);
}

// Rows of the colour planes: plane 0 rows 0/7 (lane 0), plane 1 rows 1/6 (lane 2), plane 2 rows
// 5/2 (lane 1), plane 3 rows 4/3 (lane 3). Offsets at 300 dpi: 300, 288, 204, 192, 108, 96, 12, 0.
INSTANTIATE_TEST_SUITE_P(
    HeadData, SingleDot,
    ::testing::Values(
        // Large drops on rows 0 and 7: row 0 group 99 slot 1 bits 0-1; row 7 group 0 slot 0 bits
        // 4-5.
        DotCase{"Nozzle0BothRows",
                0,
                0,
                0,
                3,
                false,
                0,
                {{0, 0x30}, {300 * kColumn + 99 * 16 + 4, 0x03}}},
        // Nozzle 200 of lane 0: the same bytes, half-1 bits.
        DotCase{"Nozzle200HalfOne",
                0,
                200,
                0,
                3,
                false,
                0,
                {{0, 0xC0}, {300 * kColumn + 99 * 16 + 4, 0x0C}}},
        // Nozzle 1: the other slot of the same groups.
        DotCase{
            "Nozzle1OtherSlot", 0, 1, 0, 3, false, 0, {{4, 0x30}, {300 * kColumn + 99 * 16, 0x03}}},
        // Nozzle 3: next group (k = 1).
        DotCase{"Nozzle3NextGroup",
                0,
                3,
                0,
                3,
                false,
                0,
                {{16 + 4, 0x30}, {300 * kColumn + 98 * 16, 0x03}}},
        // Pixel 5 moves both rows five columns on.
        DotCase{"Pixel5",
                0,
                0,
                5,
                3,
                false,
                0,
                {{5 * kColumn, 0x30}, {305 * kColumn + 99 * 16 + 4, 0x03}}},
        // Reverse pass: the rightmost pixel (47 of 48) goes to the row's column; offsets
        // rowOffset[0] - rowOffset[r] + bidirOffset (5): row 0 -> 5, row 7 -> 305.
        DotCase{"ReverseRightmostPixel",
                0,
                0,
                47,
                3,
                true,
                0,
                {{5 * kColumn + 99 * 16 + 4, 0x03}, {305 * kColumn, 0x30}}},
        DotCase{"ReverseLeftmostPixel",
                0,
                0,
                0,
                3,
                true,
                0,
                {{52 * kColumn + 99 * 16 + 4, 0x03}, {352 * kColumn, 0x30}}},
        // Plane 1, lane 2: row 1 (first, downward) at 288, row 6 (second, upward) at 12.
        DotCase{"Plane1Lane2",
                1,
                0,
                0,
                3,
                false,
                0,
                {{12 * kColumn + 2, 0x30}, {288 * kColumn + 99 * 16 + 4 + 2, 0x03}}},
        // Plane 2, lane 1 (nozzles 0..199 are half 1): row 5 (first, upward) at 96, row 2
        // (second, downward) at 204.
        DotCase{"Plane2Lane1HalfSwap",
                2,
                0,
                0,
                3,
                false,
                0,
                {{96 * kColumn + 1, 0x0C}, {204 * kColumn + 99 * 16 + 4 + 1, 0xC0}}},
        DotCase{"Plane2Nozzle200",
                2,
                200,
                0,
                3,
                false,
                0,
                {{96 * kColumn + 1, 0x03}, {204 * kColumn + 99 * 16 + 4 + 1, 0x30}}},
        // Plane 3, lane 3: row 4 (first, upward) at 108, row 3 (second, downward) at 192.
        DotCase{"Plane3Lane3",
                3,
                0,
                0,
                3,
                false,
                0,
                {{108 * kColumn + 3, 0x0C}, {192 * kColumn + 99 * 16 + 4 + 3, 0xC0}}},
        // Value 1: a small drop on the first row when randomEighth is 1, else on the second.
        DotCase{"SmallDropFirstRow", 0, 0, 0, 1, false, 1, {{300 * kColumn + 99 * 16 + 4, 0x01}}},
        DotCase{"SmallDropSecondRow", 0, 0, 0, 1, false, 0, {{0, 0x10}}},
        // Value 2: a large drop on the first row when randomHalf is 1, else on the second.
        DotCase{"LargeDropFirstRow", 0, 0, 0, 2, false, 1, {{300 * kColumn + 99 * 16 + 4, 0x03}}},
        DotCase{"LargeDropSecondRow", 0, 0, 0, 2, false, 0, {{0, 0x30}}},
        // White with whiteMask 0xC1: head B rows 0, 4 and 3 only, large drops.
        DotCase{"WhiteMaskRows",
                4,
                0,
                0,
                1,
                false,
                0,
                {{108 * kColumn + 8 + 3, 0x0C},
                 {192 * kColumn + 99 * 16 + 4 + 8 + 3, 0xC0},
                 {300 * kColumn + 99 * 16 + 4 + 8, 0x03}}}),
    [](const ::testing::TestParamInfo<DotCase>& p) { return std::string(p.param.name); });

TEST(HeadDataOffsets, DoubleHeadShiftsHeadAByTenAndHeadBByItsOffset) {
  HeadDataJob h;
  PrintJob& job = h.job();
  job.doubleHead = 1;
  job.headBOffsetForward = 7;
  job.headBOffsetReverse = 9;
  job.whiteMask = 0x01;  // row 0 only
  h.SetPixel(0, 0, 0, 3);
  h.SetPixel(4, 0, 0, 3);
  h.BuildPlane(0);
  h.BuildPlane(4);
  EXPECT_EQ(h.StagingBytesSet(), (Bytes{{10 * kColumn, 0x30},
                                        {307 * kColumn + 99 * 16 + 4 + 8, 0x03},
                                        {310 * kColumn + 99 * 16 + 4, 0x03}}));

  HeadDataJob r;
  PrintJob& rj = r.job();
  rj.doubleHead = 1;
  rj.reverse = 1;
  rj.bidirOffset = 2;
  rj.headBOffsetForward = 7;
  rj.headBOffsetReverse = 9;
  rj.whiteMask = 0x01;
  r.SetPixel(4, 0, 47, 3);
  r.BuildPlane(4);
  // Row 0 in reverse: 300 - 300 + bidirOffset 2 + headBOffsetReverse 9.
  EXPECT_EQ(r.StagingBytesSet(), (Bytes{{11 * kColumn + 99 * 16 + 4 + 8, 0x03}}));
}

TEST(HeadDataOffsets, MapPlaneToRowsPublishesRowsAndOffsets) {
  HeadDataJob h;
  PrintJob& job = h.job();
  job.colourIndex = 2;
  job.pRowOut = job.pPassBuffer[2];
  ASSERT_TRUE(MapPlaneToRows(job));
  EXPECT_EQ(job.laneRow[0], 5);
  EXPECT_EQ(job.laneRow[1], 2);
  EXPECT_EQ(job.laneRow[2], 0xFF);
  EXPECT_EQ(job.laneOffset[0], 96);
  EXPECT_EQ(job.laneOffset[1], 204);
  // Upward row 5 starts at group 0, downward row 2 at group 99 slot 1; lane byte 1.
  EXPECT_EQ(job.lanePtr[0][0], job.pStaging + 96 * kColumn + 1);
  EXPECT_EQ(job.lanePtr[1][1], job.pStaging + 204 * kColumn + 99 * 16 + 4 + 1);

  job.colourIndex = 4;
  ASSERT_TRUE(MapPlaneToRows(job));
  const uint8_t order[8] = {0, 7, 5, 2, 1, 6, 4, 3};
  for (int g = 0; g < 8; ++g) {
    EXPECT_EQ(job.laneRow[g], order[g]);
    EXPECT_EQ(job.laneOffset[g], job.rowOffset[order[g]]);
  }
}

TEST(HeadDataPlanes, PlaneWithoutItsCodeInRowsZeroToThreeIsNotPrinted) {
  HeadDataJob h;
  PrintJob& job = h.job();
  // Plane 1 looks for code 0: none at all. Plane 2 looks for code 1: only in row 5.
  const uint8_t seq[8] = {3, 7, 7, 2, 2, 1, 7, 3};
  std::memcpy(job.colourSequence[0], seq, 8);
  h.SetPixel(1, 0, 0, 3);
  h.SetPixel(2, 0, 0, 3);
  h.BuildPlane(1);
  h.BuildPlane(2);
  EXPECT_TRUE(h.StagingBytesSet().empty());
  EXPECT_EQ(h.GetPixel(1, 0, 0), 3);  // left in the pass buffer
  job.colourIndex = 2;
  EXPECT_FALSE(MapPlaneToRows(job));
}

TEST(HeadDataPlanes, WhiteWithoutDoubleHeadPrintsFromTheColourRows) {
  HeadDataJob h;
  PrintJob& job = h.job();
  job.whiteMask = 0x02;  // row 7
  h.SetPixel(4, 0, 0, 2);
  job.colourIndex = 4;
  job.pRowOut = job.pPassBuffer[4];
  job.pRowOutB = nullptr;
  BuildPlanePass(job);
  EXPECT_EQ(h.StagingBytesSet(), (Bytes{{8, 0x30}}));
  EXPECT_EQ(h.GetPixel(4, 0, 0), 0);
}

TEST(HeadDataPlanes, CountsDotsOfColourPlanesOnly) {
  HeadDataJob h;
  PrintJob& job = h.job();
  for (uint32_t x = 0; x < 10; ++x) h.SetPixel(0, 2, x, static_cast<uint8_t>(1 + x % 3));
  h.SetPixel(3, 4, 7, 1);
  for (uint32_t x = 0; x < 6; ++x) h.SetPixel(4, 0, x, 3);
  for (int p = 0; p < 5; ++p) h.BuildPlane(p);
  EXPECT_EQ(job.dotCount[0].load(), 10u);
  EXPECT_EQ(job.dotCount[1].load(), 0u);
  EXPECT_EQ(job.dotCount[3].load(), 1u);
}

TEST(HeadDataBars, ColourBarIsSmallDropsOnBothRowsForAllNozzlesMirroredInReverse) {
  for (const bool reverse : {false, true}) {
    HeadDataJob h({300, 600, 12, 0, 1});
    PrintJob& job = h.job();
    job.reverse = reverse ? 1 : 0;
    h.BuildPlane(0);
    // Bar of plane 0: row bytes 0..0, pixels 0..3; print positions 0..3 or 44..47.
    const uint32_t firstPos = reverse ? 44 : 0;
    const uint32_t row0 = reverse ? 0 : 300;
    const uint32_t row7 = reverse ? 300 : 0;
    size_t expectedBytes = 0;
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t g = 0; g < 100; ++g) {
        for (uint32_t s = 0; s < 2; ++s) {
          EXPECT_EQ(job.pStaging[(row0 + firstPos + i) * kColumn + g * 16 + s * 4], 0x05)
              << i << " " << g;
          EXPECT_EQ(job.pStaging[(row7 + firstPos + i) * kColumn + g * 16 + s * 4], 0x50)
              << i << " " << g;
          expectedBytes += 2;
        }
      }
    }
    EXPECT_EQ(h.StagingBytesSet().size(), expectedBytes);
  }
}

TEST(HeadDataBars, WhiteBarQuartersGoToTheLanePairs) {
  HeadDataJob h({300, 600, 12, 0, 1});
  PrintJob& job = h.job();
  job.whiteMask = 0;  // bars fire whatever the white mask
  h.BuildPlane(4);
  // Quarter q (pixels 4q..4q+3) on the head B rows of lane q, large drops in both halves.
  const uint8_t firstRow[4] = {0, 5, 1, 4};
  const uint8_t secondRow[4] = {7, 2, 6, 3};
  for (uint32_t q = 0; q < 4; ++q) {
    for (uint32_t i = 4 * q; i < 4 * q + 4; ++i) {
      const uint32_t a = job.rowOffset[firstRow[q]] + i;
      const uint32_t b = job.rowOffset[secondRow[q]] + i;
      const uint32_t slotA = firstRow[q] < 4 ? 99 * 16 + 4 : 0;
      const uint32_t slotB = secondRow[q] < 4 ? 99 * 16 + 4 : 0;
      EXPECT_EQ(job.pStaging[a * kColumn + slotA + 8 + q] & 0x0F, 0x0F) << q;
      EXPECT_EQ(job.pStaging[b * kColumn + slotB + 8 + q] & 0xF0, 0xF0) << q;
    }
  }
}

}  // namespace
}  // namespace velmora::testing
