// Parts of velmoractl on their own: strict numbers, the progress line, the reconnect lines of the
// job log, and the lines a whole job reads.
#include <gtest/gtest.h>

#include "app/velmoractl/number_args.h"
#include "app/velmoractl/print_checks.h"
#include "app/velmoractl/print_display.h"
#include "app/velmoractl/reconnect_watch.h"
#include "pipeline/print_job.h"

namespace velmora::cli {
namespace {

// The parser takes digits alone, so signs, spaces and exponents are refused, while leading zeros
// pass: 00012 is 12. The last case exceeds 64 bits and must be refused, not wrapped into the
// range.
TEST(WholeNumbers, OnlyDigitsWithinTheRange) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t value;
  };
  const Case cases[] = {{"1", true, 1},
                        {"65535", true, 65535},
                        {"65536", false, 0},
                        {"0", false, 0},
                        {"", false, 0},
                        {"-1", false, 0},
                        {"+3", false, 0},
                        {"1.5", false, 0},
                        {"3x", false, 0},
                        {"1e3", false, 0},
                        {" 4", false, 0},
                        {"abc", false, 0},
                        {"99999999999", false, 0},
                        {"00012", true, 12},
                        {"99999999999999999999", false, 0}};
  for (const Case& c : cases) {
    uint64_t v = 0;
    EXPECT_EQ(ParseWholeNumber(c.text, 1, 65535, v), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

class ProgressLine : public ::testing::Test {
 protected:
  // With the gap, one copy feeds 660 lines; the tests' paper figures are built from that.
  ProgressLine() {
    ClearJob(job_);
    job_.yResolution = 600;
    job_.imageLines = 600;  // one inch a copy
    job_.copyGapLines = 60;
  }
  PrintJob job_;
};

TEST_F(ProgressLine, CopiesDoneOfTheTotalAndThePaperFed) {
  job_.copies = 4;
  job_.copiesPrinted = 1;
  job_.printedLinesInCopy = 330;  // (600 + 330) of 2400 image lines
  // The second argument is lines of paper fed: 660 + 330 = 990, about 41.9 mm. The gap is in the
  // paper but not in the share, 930 / 2400 = 38.75%, and 75 seconds become 1 min 15 s.
  const std::string line = ProgressDisplay::Line(job_, 990, false, 75, false);
  EXPECT_EQ(line, "copies 1/4 done   38.8%  paper fed 0.04 m  about 1 min 15 s left");
}

TEST_F(ProgressLine, NeverMoreThanTheTotalAndSaysWhatTheEndWaitsFor) {
  job_.copies = 2;
  job_.copiesPrinted = 2;
  job_.printedLinesInCopy = 500;  // paper fed after the last copy
  // The counters give 1200 + 500 lines against 1200, so the share is capped at 100%, and the end
  // text replaces the 3 seconds.
  const std::string line = ProgressDisplay::Line(job_, 1820, false, 3, false);
  EXPECT_EQ(line, "copies 2/2 done  100.0%  paper fed 0.08 m  finishing: waiting for the printer");
  job_.copiesPrinted = 0;
  job_.printedLinesInCopy = 10;
  // A true third argument brings the same text although only 10 lines are printed.
  EXPECT_NE(ProgressDisplay::Line(job_, 10, true, -1, false).find("finishing: waiting"),
            std::string::npos);
}

TEST_F(ProgressLine, ALengthJobShowsTheLengthNotCopies) {
  job_.copies = 0;
  job_.totalLines = 2362;  // 100 mm
  job_.copiesPrinted = 1;
  job_.printedLinesInCopy = 100;
  // 700 image lines are 29.6 mm at 600 dpi, and 700 / 2362 is 29.6%. An estimate of -1 leaves out
  // the time.
  const std::string line = ProgressDisplay::Line(job_, 760, false, -1, false);
  EXPECT_EQ(line, "length 29.6/100.0 mm   29.6%  paper fed 0.03 m");
  EXPECT_EQ(ProgressDisplay::Line(job_, 760, false, -1, true),
            "长度 29.6/100.0 mm   29.6%  已走纸 0.03 m");
}

TEST(ReconnectLines, AttemptsAsTheLinkLogsThem) {
  ReconnectWatch watch;
  EXPECT_EQ(watch.TakeLine("Tx error:104", false), "");
  EXPECT_EQ(watch.TakeLine("重新连接...", false),
            "printer lost, reconnecting 1/6 ... (Ctrl-C cancels)");
  // A failed attempt 1 is shown as the start of attempt 2.
  EXPECT_EQ(watch.TakeLine("第1连接失败(error code:104),继续尝试连接...", false),
            "printer lost, reconnecting 2/6 ... (Ctrl-C cancels)");
  EXPECT_EQ(watch.TakeLine("连接1成功!", false), "printer back, the job goes on");
  EXPECT_EQ(watch.Reconnections(), 1u);
  EXPECT_EQ(watch.TakeLine("重新连接...", true), "打印机断开, 正在重新连接 1/6 ... (Ctrl-C 取消)");
  // Giving up leaves the count at 1; only a connection that succeeded adds to it.
  EXPECT_EQ(watch.TakeLine("重新连接失败!", false), "the printer did not come back");
  EXPECT_EQ(watch.Reconnections(), 1u);
}

TEST(WholeJobLines, WasatchAndAicolorCopiesStopBeforeTheLastLine) {
  PrintJob job;
  ClearJob(job);
  job.imageLines = 100;
  job.copies = 3;
  job.ripKind = 0;
  // Each copy counts one line less here: (100 - 1) * 3 = 297.
  EXPECT_EQ(LinesOfWholeJob(job), 297u);
  job.ripKind = 2;
  EXPECT_EQ(LinesOfWholeJob(job), 297u);
  job.ripKind = 1;
  EXPECT_EQ(LinesOfWholeJob(job), 300u);
  job.ripKind = 3;
  EXPECT_EQ(LinesOfWholeJob(job), 300u);
  job.ripKind = 0;
  // The translated flag overrides ripKind 0, so the full 300 lines count again.
  job.translatedInput = 1;  // read as PhotoPrint
  EXPECT_EQ(LinesOfWholeJob(job), 300u);
  job.copies = 0;
  job.totalLines = 1234;
  EXPECT_EQ(LinesOfWholeJob(job), 1234u);
}

}  // namespace
}  // namespace velmora::cli
