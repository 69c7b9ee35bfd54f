/*
 * Sets the counters of a job record by hand and checks the percentage, length and copy number
 * worked out from them, then the texts made from those figures. No printer or thread takes part.
 * The table's lengths are lines * 25.4 / 600, since MakeJob fixes the vertical resolution at 600.
 */
#include "app/job_progress.h"

#include <gtest/gtest.h>

#include <memory>

#include "pipeline/print_job.h"

namespace velmora {
namespace {

struct ProgressCase {
  const char* name;
  uint16_t copies;
  uint32_t imageLines, gap;
  uint8_t seamless;
  uint16_t copiesPrinted;
  uint32_t linesInCopy;
  double percent, doneMm;
  uint32_t copyShown;
};

std::unique_ptr<PrintJob> MakeJob(const ProgressCase& c) {
  auto job = std::make_unique<PrintJob>();
  job->copies = c.copies;
  job->imageLines = c.imageLines;
  job->copyGapLines = c.gap;
  job->seamless = c.seamless;
  job->copiesPrinted = c.copiesPrinted;
  job->printedLinesInCopy = c.linesInCopy;
  job->yResolution = 600;
  job->xResolution = 360;
  return job;
}

TEST(JobProgressTest, FiguresFromTheCounters) {
  // Gaps count as printed lines but not in the total: 1000 + 200 + 500 = 1700 of 2 * 1000 gives
  // 85%. Seamless rows take the gap off instead, 1000 + 500 - 100 = 1400, and stop at zero when it
  // exceeds the printed lines. The percentage is capped at 100 while the length is not, and the
  // copy shown stays within the number of copies.
  const ProgressCase cases[] = {
      // 2 copies of 1000 lines, gap 200, one copy done and 500 lines of the next.
      {"second copy half done", 2, 1000, 200, 0, 1, 500, 85.0, 1700 * 25.4 / 600, 2},
      {"before the first reply", 3, 1000, 200, 0, 0, 0, 0.0, 0.0, 1},
      {"after the last copy", 2, 1000, 200, 0, 2, 0, 100.0, 2400 * 25.4 / 600, 2},
      {"seamless gap above printed lines", 2, 1000, 600, 1, 0, 100, 0.0, 0.0, 1},
      {"seamless", 2, 1000, 100, 1, 1, 500, 70.0, 1400 * 25.4 / 600, 2},
      {"empty image", 2, 0, 0, 0, 0, 0, 0.0, 0.0, 1},
      {"lines beyond the job", 1, 100, 0, 0, 0, 500, 100.0, 500 * 25.4 / 600, 1},
  };
  for (const auto& c : cases) {
    auto job = MakeJob(c);
    const JobProgress p = ComputeJobProgress(*job);
    EXPECT_NEAR(p.percent, c.percent, 1e-9) << c.name;
    EXPECT_NEAR(p.doneMm, c.doneMm, 1e-9) << c.name;
    EXPECT_EQ(p.copyShown, c.copyShown) << c.name;
  }
}

TEST(JobProgressTest, PrintByLengthUsesTheLength) {
  ProgressCase c{"by length", 0, 600, 0, 0, 1, 0, 0, 0, 0};
  auto job = MakeJob(c);
  job->printLengthMm = 50;
  // 600 lines at 600 dpi = 25.4 mm of 50 mm.
  EXPECT_NEAR(ComputeJobProgress(*job).percent, 50.8, 1e-9);
}

TEST(JobProgressTest, TextsInBothLanguages) {
  ProgressCase c{"text", 2, 1000, 200, 0, 1, 500, 0, 0, 0};
  auto job = MakeJob(c);
  // The length fills only the total of 2.00M here; with copies set, the percentage still comes
  // from 1700 of 2000 lines.
  job->printLengthMm = 2000;
  job->lineBits = 7200;  // 3600 pixels at 360 dpi = 254 mm
  EXPECT_EQ(JobProgressText(*job, false),
            "Copys:2/2\r\n85.00%\r\nFinish 0.07M/2.00M\r\n254mm X 42mm");
  EXPECT_EQ(JobProgressText(*job, true),
            "Copys:2/2\r\n85.00%\r\n已完成0.07/2.00米\r\n254mm X 42mm");
}

TEST(JobProgressTest, ZeroResolutionsGiveZeroSizes) {
  auto job = std::make_unique<PrintJob>();
  job->copies = 1;
  EXPECT_EQ(JobProgressText(*job, false), "Copys:1/1\r\n0.00%\r\nFinish 0.00M/0.00M\r\n0mm X 0mm");
}

TEST(JobProgressTest, TranslationText) {
  // A total of zero gives plain 0% without decimals instead of a division by zero.
  EXPECT_EQ(TranslationProgressText(5, 0), "Translate : 0%");
  EXPECT_EQ(TranslationProgressText(1, 3), "Translate : 33.33%");
  EXPECT_EQ(TranslationProgressText(3, 3), "Translate : 100.00%");
}

}  // namespace
}  // namespace velmora
