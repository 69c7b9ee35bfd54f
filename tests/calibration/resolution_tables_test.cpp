/*
 * Pins the resolution lookups in both directions, from index to value and back, against values
 * written out here. Input outside the tables falls back to index 0.
 */
#include "calibration/resolution_tables.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ResolutionTables, IndexesAndValues) {
  const uint16_t x[] = {270, 300, 360, 450};
  const uint16_t y[] = {600, 900, 1200, 1800};
  for (uint8_t i = 0; i < 4; ++i) {
    EXPECT_EQ(XResolutionByIndex(i), x[i]);
    EXPECT_EQ(YResolutionByIndex(i), y[i]);
    EXPECT_EQ(FindResolutionXIndex(x[i]), i);
    EXPECT_EQ(FindResolutionYIndex(y[i]), i);
  }
  // An index beyond the table gives index 0, a value absent from it index 0.
  for (uint8_t i : {4, 5, 255}) {
    EXPECT_EQ(XResolutionByIndex(i), 270);
    EXPECT_EQ(YResolutionByIndex(i), 600);
  }
  // 600 is a Y resolution but no X one. The 0 returned equals the index of 270, so a caller cannot
  // tell a miss from the first entry.
  EXPECT_EQ(FindResolutionXIndex(600), 0);
  EXPECT_EQ(FindResolutionYIndex(2400), 0);
  EXPECT_EQ(FindResolutionYIndex(0), 0);
}

TEST(ResolutionTables, PassListAndNames) {
  const uint8_t passes[] = {2, 3, 4, 6, 8};
  for (uint8_t i = 0; i < kPassListEntries; ++i) {
    EXPECT_EQ(PassCountByIndex(i), passes[i]);
    // Pass index 4 gives 8 * 300 = 2400, a value the Y table itself lacks.
    EXPECT_EQ(YResolutionByPassIndex(i), passes[i] * 300);
  }
  EXPECT_EQ(YResolutionByPassIndex(5), 600);
  EXPECT_STREQ(ResolutionName(0, false), "Draft");
  EXPECT_STREQ(ResolutionName(3, false), "Photo");
  EXPECT_STREQ(ResolutionName(1, true), "文字");
  EXPECT_STREQ(ResolutionName(9, false), "Draft");
}

}  // namespace
}  // namespace velmora
