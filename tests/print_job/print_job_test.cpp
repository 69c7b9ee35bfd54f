/*
 * Exercises the print job record: clearing it, reading its command id, deciding whether it must
 * stop or counts as cancelled, and reaching the shared instance. The tests that fill in fields do
 * so on a heap job of their own, so no state passes between them. The shared instance is only
 * compared by address.
 */
#include "pipeline/print_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace velmora {
namespace {

bool AllZero(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

TEST(PrintJobTest, ClearJobZeroesEveryField) {
  auto job = std::make_unique<PrintJob>();
  // A non-zero pattern goes in first, so the zeroes checked later can only come from the clearing.
  std::memset(job->cmdArea, 0xAB, sizeof job->cmdArea);
  job->cmdReplyState = 4;
  job->errorCode = 17;
  job->queueCount = 3;
  job->swathSlots[5].state = kSwathSending;
  job->swathSlots[5].dataLength = 320;
  job->copiesPrinted = 9;
  job->stepsPerLine = 1.5;
  std::strcpy(job->filePath, "/some/file.prn");
  job->randomEighth[255] = 1;
  job->dotCount[3] = 77;
  job->translatedInput = 1;
  job->layerDelayLines = -5;

  ClearJob(*job);

  EXPECT_TRUE(AllZero(job->cmdArea, sizeof job->cmdArea));
  EXPECT_EQ(job->cmdReplyState, 0);
  EXPECT_EQ(job->errorCode, 0);
  EXPECT_EQ(job->queueCount, 0);
  EXPECT_EQ(job->swathSlots[5].state, kSwathFree);
  EXPECT_EQ(job->swathSlots[5].dataLength, 0u);
  EXPECT_EQ(job->copiesPrinted, 0);
  EXPECT_EQ(job->stepsPerLine, 0.0);
  EXPECT_EQ(job->filePath[0], '\0');
  EXPECT_EQ(job->randomEighth[255], 0);
  EXPECT_EQ(job->dotCount[3], 0u);
  EXPECT_EQ(job->translatedInput, 0u);
  EXPECT_EQ(job->layerDelayLines, 0);
}

TEST(PrintJobTest, CommandIdIsWordZeroOfTheCommandArea) {
  auto job = std::make_unique<PrintJob>();
  // The low byte comes first: 0x02 then 0x01 reads as 0x0102, and the opposite order would give
  // 0x0201.
  job->cmdArea[0] = 0x02;
  job->cmdArea[1] = 0x01;
  EXPECT_EQ(job->cmdId(), 0x0102);
}

struct StopCase {
  uint8_t hostCancel, printerCancel, errorCode, txFailed;
  bool mustStop, cancelled;
};

TEST(PrintJobTest, StopAndCancelPredicates) {
  // Error codes 9 and 26 stop the job without cancelling it, while 10, 17 and 31 do both. Likewise
  // a host cancel only stops, but a printer cancel also counts as cancelled.
  const StopCase cases[] = {
      {0, 0, 0, 0, false, false}, {1, 0, 0, 0, true, false},  {0, 1, 0, 0, true, true},
      {0, 0, 9, 0, true, false},  {0, 0, 10, 0, true, true},  {0, 0, 17, 0, true, true},
      {0, 0, 31, 0, true, true},  {0, 0, 26, 0, true, false}, {0, 0, 0, 1, true, false},
      {2, 0, 0, 0, false, false},  // only the value 1 means cancel
  };
  for (const auto& c : cases) {
    auto job = std::make_unique<PrintJob>();
    job->hostCancel = c.hostCancel;
    job->printerCancel = c.printerCancel;
    job->errorCode = c.errorCode;
    job->txFailed = c.txFailed;
    // The casts make the 8-bit fields print as numbers instead of characters.
    EXPECT_EQ(JobMustStop(*job), c.mustStop) << int(c.hostCancel) << int(c.printerCancel) << " "
                                             << int(c.errorCode) << " " << int(c.txFailed);
    EXPECT_EQ(JobCancelled(*job), c.cancelled) << int(c.errorCode);
  }
}

TEST(PrintJobTest, CurrentJobIsOneInstance) {
  EXPECT_EQ(&CurrentJob(), &CurrentJob());
}

}  // namespace
}  // namespace velmora
