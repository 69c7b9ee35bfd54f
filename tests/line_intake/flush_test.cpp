// The flush at a copy end or the job end.
#include <gtest/gtest.h>

#include "line_intake/intake_fixture.h"

namespace velmora::testing {
namespace {

using FlushTest = IntakeFixture;

// A round is 5 * passCount passes, so the pass count reveals how many rounds ran: 80 with 2 passes
// gives 4 * 10 = 40. Two borders are pinned: featherLevel 70 takes the fourth round and 69 does
// not, and without feathering 6 passes take it while 4 do not.
TEST_F(FlushTest, RunsThreeRoundsOrFourWithHeavyFeatheringOrManyPasses) {
  struct Case {
    uint8_t featherLevel;
    uint8_t passCount;
    uint32_t rounds;
  };
  const Case cases[] = {{80, 2, 4}, {70, 2, 4}, {69, 2, 3}, {50, 4, 3},
                        {0, 6, 4},  {0, 8, 4},  {0, 4, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.featherLevel) << "/" << int(c.passCount));
    Layout(c.passCount, 1000);
    job().featherLevel = c.featherLevel;
    // Layout leaves these fields alone and the job is shared by the cases, so they are set again
    // for each one. The non-zero start values show that the flush itself clears swathPending and
    // emptySteps.
    job().passNumber = 0;
    job().swathPending = 1;
    job().emptySteps = 4;
    ASSERT_TRUE(FlushLastSwaths(job()));
    EXPECT_EQ(job().passNumber, c.rounds * 5u * c.passCount);
    EXPECT_EQ(job().swathPending, 0);
    EXPECT_EQ(job().emptySteps, 0u);
  }
  EXPECT_TRUE(LogHas("Rip last swath 0-1000"));
}

// A skipped flush still returns true and leaves swathPending set. Error 26 does not stop it: 3
// rounds of 10 passes give 30.
TEST_F(FlushTest, ACancelledJobIsNotFlushed) {
  struct Case {
    uint8_t printerCancel;
    uint8_t errorCode;
    bool flushed;
  };
  const Case cases[] = {
      {1, 0, false}, {0, 17, false}, {0, 10, false}, {0, 31, false}, {0, 26, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.printerCancel) << "/" << int(c.errorCode));
    Layout(2, 1000);
    job().passNumber = 0;
    job().swathPending = 1;
    job().printerCancel = c.printerCancel;
    job().errorCode = c.errorCode;
    EXPECT_TRUE(FlushLastSwaths(job()));
    EXPECT_EQ(job().passNumber, c.flushed ? 30u : 0u);
    EXPECT_EQ(job().swathPending, c.flushed ? 0 : 1);
  }
}

TEST_F(FlushTest, NothingIsBuiltOnceTheSwathLimitIsReached) {
  Layout(2, 1000);
  job().swathLimit = 5;
  job().swathNumber = 5;
  job().swathPending = 1;
  EXPECT_TRUE(FlushLastSwaths(job()));
  EXPECT_EQ(job().passNumber, 0u);
  EXPECT_EQ(job().passEmpty, 1);
}

// With historyRows at 4000, the line after the flush lands in row 5000. The flush made 30 passes,
// and 1000 + 1 + 2989 = 3990 rows then start a round of 10 more.
TEST_F(FlushTest, LinesAfterAFlushAreStoredBehindTheRowsAlreadyCounted) {
  Layout(2, 10000);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(Line(0));
  ASSERT_TRUE(FlushLastSwaths(job()));
  EXPECT_EQ(job().roundRowsFilled, 1000);
  job().lineNumber = 0;  // the next copy
  ASSERT_TRUE(Line(0x33));
  EXPECT_EQ(Row(2, job().historyRows + 1000)[kLead], 0x33);
  for (int i = 0; i < 2989; ++i) ASSERT_TRUE(Line(0));
  EXPECT_EQ(job().passNumber, 40u) << "the round starts at 3990 rows in all";
}

}  // namespace
}  // namespace velmora::testing
