/*
 * Runs option sets through FillJobFromOptions and reads the resulting job record back, with the
 * bounded decimal parser tested on its own first. In these cases a bad number still fills the
 * record, as zero, while a path that does not fit makes the fill fail.
 */
#include "app/job_options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pipeline/print_job.h"
#include "platform/paths.h"

namespace velmora {
namespace {

// The second figure bounds the characters read, not the value: 12345678 with 7 gives 1234567.
// Reading stops at the first non-digit, so 3x is 3 and -5 is 0, and eleven nines saturate at
// UINT32_MAX instead of wrapping.
TEST(JobOptionsTest, BoundedDecimal) {
  struct Case {
    const char* text;
    size_t max;
    uint32_t value;
  } cases[] = {
      {"12", 7, 12},
      {"", 7, 0},
      {"abc", 7, 0},
      {"3x", 7, 3},
      {"12345678", 7, 1234567},
      {"-5", 7, 0},
      {"99999999999", 15, UINT32_MAX},
      {"007", 7, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBoundedDecimal(c.text, c.max), c.value) << c.text;
}

// Zero copies marks a job by length, so the 5 in the copies box must not reach the record.
TEST(JobOptionsTest, LengthBoxOverridesCopies) {
  auto job = std::make_unique<PrintJob>();
  JobOptions o;
  o.path = "/data/a.prn";
  o.copiesText = "5";
  o.byLength = true;
  o.lengthText = "1500";
  ASSERT_TRUE(FillJobFromOptions(*job, o));
  EXPECT_EQ(job->copies, 0);
  EXPECT_EQ(job->lengthMm, 1500u);
  EXPECT_STREQ(job->filePath, "/data/a.prn");
}

TEST(JobOptionsTest, CopiesThatAreNotANumberGiveZeroCopiesAndNoLength) {
  auto job = std::make_unique<PrintJob>();
  JobOptions o;
  o.path = "/data/a.prn";
  o.copiesText = "many";
  ASSERT_TRUE(FillJobFromOptions(*job, o));
  EXPECT_EQ(job->copies, 0);
  EXPECT_EQ(job->lengthMm, 0u);
}

TEST(JobOptionsTest, TranslatedFileReplacesThePath) {
  auto job = std::make_unique<PrintJob>();
  JobOptions o;
  o.path = "/data/a.zyk";
  o.ripKind = RipKind::Parvex;
  o.translated = true;
  o.copiesText = "2";
  o.seamless = true;
  ASSERT_TRUE(FillJobFromOptions(*job, o));
  EXPECT_EQ(std::string(job->filePath), platform::TranslationFile());
  EXPECT_EQ(job->translatedInput, 1u);
  EXPECT_EQ(job->copies, 2);
  EXPECT_EQ(job->seamless, 1);
}

TEST(JobOptionsTest, APathTooLongIsRefusedNotCut) {
  auto job = std::make_unique<PrintJob>();
  job->errorCode = 5;  // the record is cleared even when the path is refused
  JobOptions o;
  o.path = "/" + std::string(300, 'a');
  EXPECT_FALSE(FillJobFromOptions(*job, o));
  EXPECT_EQ(job->filePath[0], '\0');
  EXPECT_EQ(job->errorCode, 0);
  o.path = "/" + std::string(254, 'a');  // 255 characters and the terminator fit
  EXPECT_TRUE(FillJobFromOptions(*job, o));
}

}  // namespace
}  // namespace velmora
