// Storing lines in the pass buffers, when rounds run, directions, and the move of the buffers.
#include <gtest/gtest.h>

#include <algorithm>

#include "line_intake/intake_fixture.h"

namespace velmora::testing {
namespace {

using LineIntakeTest = IntakeFixture;

// A row is 18 bytes: 3 lead, 12 image, 3 tail. The blank line sent first moves the pattern to row
// 4001, so a row index that does not follow the line count would show, and the zero checks catch a
// copy that starts early or runs long.
TEST_F(LineIntakeTest, StoresEachPlaneInItsRowBehindTheLeadBytes) {
  Layout(2, 100);
  const uint8_t planeBytes[kLineBytes] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(Line(0x00));
  for (uint8_t p = 0; p < 5; ++p) ASSERT_TRUE(LineIntake(job(), p, kLineBytes, planeBytes));

  const size_t row = job().historyRows + 1;  // the second line
  for (size_t p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    const uint8_t* r = Row(p, row);
    EXPECT_TRUE(std::all_of(r, r + kLead, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(planeBytes, planeBytes + kLineBytes, r + kLead));
    EXPECT_TRUE(std::all_of(r + kLead + kLineBytes, r + kStride, [](uint8_t b) { return b == 0; }));
  }
  EXPECT_EQ(job().lineNumber, 2u);
  EXPECT_EQ(job().roundRowsFilled, 2);
}

// Planes 0 to 3 may arrive repeatedly without moving the row. Plane 4 closes the line, so it has
// to come last, or the planes after it would go to the next row.
TEST_F(LineIntakeTest, OnlyTheLastPlaneCountsALine) {
  Layout(2, 100);
  const uint8_t bytes[kLineBytes] = {0xFF};
  for (uint8_t p = 0; p < 4; ++p) {
    ASSERT_TRUE(LineIntake(job(), p, kLineBytes, bytes));
    ASSERT_TRUE(LineIntake(job(), p, kLineBytes, bytes));
  }
  EXPECT_EQ(job().lineNumber, 0u);
  EXPECT_EQ(job().roundRowsFilled, 0);
  ASSERT_TRUE(LineIntake(job(), 4, kLineBytes, bytes));
  EXPECT_EQ(job().lineNumber, 1u);
}

// Extra lines return true, so the sender sees no failure, yet neither the counter nor the buffer
// changes: with 3 image lines, row historyRows + 3 stays zero.
TEST_F(LineIntakeTest, LinesBeyondTheImageAreIgnored) {
  Layout(2, 3);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Line(0x55));
  EXPECT_EQ(job().lineNumber, 3u);
  EXPECT_EQ(Row(0, job().historyRows + 2)[kLead], 0x55);
  EXPECT_EQ(Row(0, job().historyRows + 3)[kLead], 0x00);
}

// The plane is 54 bytes long but 12 are stored. The zero check runs over the tail and the two rows
// below, which an uncut copy would overwrite.
TEST_F(LineIntakeTest, APlaneLongerThanTheStoredLineIsCut) {
  Layout(2, 100);
  std::vector<uint8_t> tooLong(kStride * 3, 0xEE);
  ASSERT_TRUE(LineIntake(job(), 0, static_cast<uint32_t>(tooLong.size()), tooLong.data()));
  const uint8_t* r = Row(0, job().historyRows);
  EXPECT_EQ(r[kLead + kLineBytes - 1], 0xEE);
  EXPECT_TRUE(
      std::all_of(r + kLead + kLineBytes, r + 3 * kStride, [](uint8_t b) { return b == 0; }));
}

TEST_F(LineIntakeTest, PlanesOutsideTheFiveAreIgnored) {
  Layout(2, 100);
  const uint8_t bytes[kLineBytes] = {0xFF};
  EXPECT_TRUE(LineIntake(job(), 5, kLineBytes, bytes));
  EXPECT_TRUE(LineIntake(job(), 200, kLineBytes, bytes));
  EXPECT_EQ(job().lineNumber, 0u);
}

// This is reported as false, unlike an unknown plane or a surplus line, which are dropped with
// true.
TEST_F(LineIntakeTest, WithoutBuffersNothingIsStored) {
  Layout(2, 100);
  job().buffersAllocated = 0;
  const uint8_t bytes[kLineBytes] = {0xFF};
  EXPECT_FALSE(LineIntake(job(), 0, kLineBytes, bytes));
  EXPECT_EQ(Row(0, job().historyRows)[kLead], 0);
}

// For 2 passes stepLines is 399 and a round has 10 passes, hence 3990 rows. The round runs inside
// the LineIntake call that stores row 3990, and the row count then starts again at 0.
TEST_F(LineIntakeTest, TheFirstRoundRunsOnceARoundOfLinesIsStored) {
  Layout(2, 10000);
  ASSERT_EQ(job().roundRows, 3990);
  for (int i = 0; i < 3989; ++i) ASSERT_TRUE(Line(0));
  EXPECT_EQ(job().passNumber, 0u);
  ASSERT_TRUE(Line(0));
  EXPECT_EQ(job().passNumber, 10u);
  EXPECT_EQ(job().roundRowsFilled, 0);
  EXPECT_EQ(job().swathNumber.load(), 0u) << "blank lines make empty passes only";
  EXPECT_TRUE(LogHas("swath0 empty\n"));
  EXPECT_TRUE(LogHas("swath9 empty\n"));
}

// With bidirectional set, each call flips the stored direction and fixedDirection has no effect.
// Otherwise fixedDirection is the result each time. The value is also kept in reverse, which the
// next flip starts from.
TEST_F(LineIntakeTest, ADirectionPerPassEvenForEmptyPasses) {
  struct Case {
    uint8_t bidirectional;
    uint8_t fixedDirection;
    uint8_t expected[4];
  };
  const Case cases[] = {
      {1, 0, {1, 0, 1, 0}}, {1, 1, {1, 0, 1, 0}}, {0, 1, {1, 1, 1, 1}}, {0, 0, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.bidirectional) << int(c.fixedDirection));
    job().reverse = 0;
    job().bidirectional = c.bidirectional;
    job().fixedDirection = c.fixedDirection;
    for (uint8_t expected : c.expected) {
      EXPECT_EQ(NextDirection(job()), expected);
      EXPECT_EQ(job().reverse, expected);
    }
  }
}

TEST_F(LineIntakeTest, ARoundPassesAllItsPassesThroughTheDirections) {
  Layout(2, 10000);
  job().bidirectional = 1;
  ASSERT_TRUE(BuildRound(job()));
  EXPECT_EQ(job().passNumber, 10u);
  EXPECT_EQ(job().reverse, 0) << "ten flips from 0 end at 0";
}

TEST_F(LineIntakeTest, ShiftingMovesTheKeptRowsUpAsAnOverlappingCopy) {
  Layout(2, 10000);
  // Rows 3990 .. 7989 move to 0 .. 3999; the two ranges overlap in rows 3990 .. 3999.
  for (size_t p = 0; p < 5; ++p) {
    for (size_t row = 0; row < 8000; ++row) {
      // The fill value steps by 13 from row to row and by 1 from plane to plane. As 13 is odd, it
      // repeats only after 256 rows, so a move that is off by a few rows cannot match.
      std::fill_n(buffers_[p].data() + row * kStride, kStride,
                  static_cast<uint8_t>(row * 13 + p + 1));
    }
  }
  ShiftPassBuffers(job());
  for (size_t p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    bool moved = true;
    for (size_t row = 0; row < 4000; ++row) {
      // Row 0 of plane 0 must now hold what row 3990 held: 3990 * 13 + 1 = 51871, which is 159 as
      // a byte.
      const uint8_t want = static_cast<uint8_t>((row + 3990) * 13 + p + 1);
      moved = moved &&
              std::all_of(Row(p, row), Row(p, row) + kStride, [&](uint8_t b) { return b == want; });
    }
    EXPECT_TRUE(moved);
    // The lower half has to be blank for the next round's lines. That includes rows 7990 to 7999,
    // which lie behind the moved range.
    EXPECT_TRUE(std::all_of(Row(p, 4000), Row(p, 8000), [](uint8_t b) { return b == 0; }));
  }
}

}  // namespace
}  // namespace velmora::testing
