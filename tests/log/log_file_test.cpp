// The job log file: naming, the version line, appending, long lines, threads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log/log_test_support.h"

namespace velmora::testing {
namespace {

using LogFile = LogFixture;

constexpr char kVersionLine[] = "V103(10) \r\n";

TEST_F(LogFile, JobsOfOneMinuteGetNumberedNames) {
  // The counter starts at 1 with the second log, so the first name carries no number.
  const std::string expected[] = {Base() + ".txt", Base() + "(1).txt", Base() + "(2).txt",
                                  Base() + "(3).txt"};
  // The clock starts at 09:05:12 and moves ten seconds per pass, so the four logs open at seconds
  // 12, 22, 32 and 42 of the same minute.
  for (const std::string& name : expected) {
    ASSERT_EQ(OpenJobLog(*job_), 0);
    EXPECT_EQ(std::string(job_->logPath), name);
    EXPECT_EQ(job_->logEnabled.load(), 1);
    EXPECT_EQ(FileText(name), kVersionLine);
    clock_.Advance(10'000);  // still 09:05
  }
}

TEST_F(LogFile, NameFollowsTheLocalTime) {
  // One second before the minute ends. The name holds no seconds, so only the step to 17:49
  // changes its base.
  clock_.SetLocalTime({2023, 12, 3, 17, 48, 59});
  ASSERT_EQ(OpenJobLog(*job_), 0);
  EXPECT_EQ(std::string(job_->logPath), LogFolder() + "/Y20231203_1748.txt");
  clock_.Advance(1000);  // 17:49: a fresh base name, no counter
  ASSERT_EQ(OpenJobLog(*job_), 0);
  EXPECT_EQ(std::string(job_->logPath), LogFolder() + "/Y20231203_1749.txt");
}

// The second open falls in the same minute and moves logPath on to the "(1)" file. Later lines
// must go there and leave the first file untouched.
TEST_F(LogFile, LinesAreAppendedToTheNewestLog) {
  ASSERT_EQ(OpenJobLog(*job_), 0);
  Log(*job_, "first %d %s", 7, "x");
  ASSERT_EQ(OpenJobLog(*job_), 0);
  Log(*job_, "Error: %s", "second");
  Log(*job_, "third");
  EXPECT_EQ(FileText(Base() + ".txt"), std::string(kVersionLine) + "first 7 x\n");
  EXPECT_EQ(FileText(Base() + "(1).txt"), std::string(kVersionLine) + "Error: second\nthird\n");
}

// The new file has no version line, because only OpenJobLog writes one. A file handle kept open
// between calls would go on writing to the removed file instead.
TEST_F(LogFile, LogRemovedDuringTheJobIsCreatedAgain) {
  ASSERT_EQ(OpenJobLog(*job_), 0);
  Log(*job_, "before");
  ASSERT_EQ(std::remove((Base() + ".txt").c_str()), 0);
  Log(*job_, "after %d", 1);
  Log(*job_, "later");
  EXPECT_EQ(FileText(Base() + ".txt"), "after 1\nlater\n");
}

// Early lines are neither kept for later nor allowed to create the folder, so the first log starts
// with the version line alone.
TEST_F(LogFile, NothingIsWrittenBeforeTheFirstLog) {
  const uint8_t block[20] = {1, 2, 3};
  Log(*job_, "lost %d", 1);
  DumpPrinterInfo(*job_, block, sizeof block);
  EXPECT_FALSE(platform::FileExists(LogFolder()));
  ASSERT_EQ(OpenJobLog(*job_), 0);
  EXPECT_EQ(FileText(Base() + ".txt"), kVersionLine);
}

TEST_F(LogFile, LoggingOffUnlessEnabledIsOne) {
  ASSERT_EQ(OpenJobLog(*job_), 0);
  // The flag has to equal 1. Any other value, even a non-zero one such as 2, drops the line.
  job_->logEnabled = 2;
  Log(*job_, "dropped");
  job_->logEnabled = 1;
  Log(*job_, "kept");
  EXPECT_EQ(FileText(Base() + ".txt"), std::string(kVersionLine) + "kept\n");
}

// The lengths sit around the limit: 510 characters survive whole, 511 lose one and 5000 lose 4490.
// The line end is added after the cut, so a cut line still ends properly, and an empty text gives
// a bare line end.
TEST_F(LogFile, LongLinesAreCutAt510Characters) {
  ASSERT_EQ(OpenJobLog(*job_), 0);
  const std::string exact(510, 'a');
  const std::string over(511, 'b');
  const std::string huge(5000, 'c');
  Log(*job_, "%s", exact.c_str());
  Log(*job_, "%s", over.c_str());
  Log(*job_, "%s", huge.c_str());
  Log(*job_, "%s", "");
  const std::string expected = std::string(kVersionLine) + exact + "\n" + std::string(510, 'b') +
                               "\n" + std::string(510, 'c') + "\n\n";
  EXPECT_EQ(FileText(Base() + ".txt"), expected);
}

TEST_F(LogFile, FolderThatCannotBeMadeLeavesLoggingAsItWas) {
  // A regular file where the folder's parent should be.
  const std::string blocker = home_.Path() + "/blocker";
  { std::ofstream(blocker) << "x"; }
  ScopedEnv home("VELMORA_HOME", blocker.c_str());
  // Both fields get recognisable values first, so that a failed open that touched either of them
  // would show.
  job_->logEnabled = 1;
  std::strcpy(job_->logPath, "unchanged");
  EXPECT_NE(OpenJobLog(*job_), 0);
  EXPECT_EQ(job_->logEnabled.load(), 1);
  EXPECT_STREQ(job_->logPath, "unchanged");
}

TEST_F(LogFile, FileThatCannotBeCreatedTurnsLoggingOff) {
  ASSERT_EQ(OpenJobLog(*job_), 0);
  ASSERT_EQ(job_->logEnabled.load(), 1);
  // A folder path so long that the file name does not fit the record's 512-byte path.
  std::string deep = home_.Path();
  while (deep.size() < 560) deep += "/" + std::string(60, 'd');
  // Each added folder name has only 60 characters, so the folder itself can be made and just the
  // complete file path is too long.
  ScopedEnv home("VELMORA_HOME", deep.c_str());
  // Unlike the blocked folder above, this case returns 0, and the cleared flag is the only sign
  // that no log is being written.
  EXPECT_EQ(OpenJobLog(*job_), 0);
  EXPECT_EQ(job_->logEnabled.load(), 0);
  Log(*job_, "dropped");  // must not write anywhere nor crash
  EXPECT_EQ(FileText(Base() + ".txt"), kVersionLine);
}

TEST_F(LogFile, LinesOfSeveralThreadsNeverInterleave) {
  ASSERT_EQ(OpenJobLog(*job_), 0);
  constexpr int kThreads = 8;
  constexpr int kLines = 400;
  const std::string pad(300, '.');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) Log(*job_, "T%d L%04d %s end", t, i, pad.c_str());
    });
  }
  for (std::thread& th : threads) th.join();

  std::string text = FileText(Base() + ".txt");
  ASSERT_EQ(text.rfind(kVersionLine, 0), 0u);
  // sizeof counts the closing zero of the array, so one is taken off to skip exactly the 11
  // characters of the version line.
  std::istringstream in(text.substr(sizeof kVersionLine - 1));
  std::vector<int> next(kThreads, 0);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    int t = -1, i = -1;
    char tail[400] = {};
    // The width 399 leaves room for the closing zero in tail. The scan stops at the blank after
    // the padding, so the full comparison below has to check the " end".
    ASSERT_EQ(std::sscanf(line.c_str(), "T%d L%d %399s", &t, &i, tail), 3) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    // The number is padded to four digits as in the log call: 7 becomes three zeros and "7",
    // giving "0007".
    EXPECT_EQ(line, "T" + std::to_string(t) + " L" +
                        std::string(4 - std::to_string(i).size(), '0') + std::to_string(i) + " " +
                        pad + " end");
    // Threads may mix in any order, but the numbers of one thread must rise by one without gaps.
    EXPECT_EQ(i, next[t]) << "thread " << t << " lost or reordered a line";
    next[t] = i + 1;
    ++count;
  }
  // Lines missing at the end of a thread leave no gap in its numbers, so only the total of 3200
  // reveals them.
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace velmora::testing
