// The pass workers: every task of a batch runs once, worker numbers stay with their thread, and a
// pass built on several threads equals the pixel reference. Runs under TSan with the e2e label.
#include "pipeline/pass_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "head_data_fixture.h"
#include "platform/clock.h"
#include "reference_head_data.h"

namespace velmora::testing {
namespace {

// What one batch leaves behind. runs has a spare eighth slot: a batch of seven tasks must leave it
// at zero. The counters are atomic; the other fields are written under the mutex.
struct Record {
  std::atomic<uint32_t> runs[8] = {};
  std::mutex mutex;
  std::thread::id threadOf[8];
  bool mixed = false;
  uint32_t maxWorker = 0;
};

void Note(void* arg, uint32_t task, uint32_t worker) {
  auto& r = *static_cast<Record*>(arg);
  r.runs[task].fetch_add(1);
  std::lock_guard lock(r.mutex);
  r.maxWorker = std::max(r.maxWorker, worker);
  // A default-constructed id belongs to no thread and marks a worker number not seen yet. The
  // first thread seen with a number owns it; a later call with that number from another thread
  // sets mixed.
  if (r.threadOf[worker] == std::thread::id{}) r.threadOf[worker] = std::this_thread::get_id();
  if (r.threadOf[worker] != std::this_thread::get_id()) r.mixed = true;
}

class PassWorkers : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so no test inherits running workers or a thread count from the
  // one before.
  void TearDown() override {
    SetPassThreads(0);
    StopPassWorkers();
  }
};

TEST_F(PassWorkers, EveryTaskRunsOnceOnAnyThreadCount) {
  SetPassThreads(9);
  EXPECT_EQ(PassThreads(), 3u);  // a sweep has three tasks
  for (const uint32_t threads : {1u, 2u, 3u}) {
    SCOPED_TRACE(threads);
    SetPassThreads(threads);
    StartPassWorkers();
    EXPECT_EQ(PassThreads(), threads);
    // Forty batches on one pool also test the handover from one batch to the next. The Record
    // lives inside the loop, so RunPassTasks must not return while a worker may still call Note.
    for (int batch = 0; batch < 40; ++batch) {
      Record r;
      RunPassTasks(7, Note, &r);
      for (uint32_t t = 0; t < 7; ++t) EXPECT_EQ(r.runs[t].load(), 1u) << "task " << t;
      EXPECT_EQ(r.runs[7].load(), 0u);
      EXPECT_LT(r.maxWorker, threads);
      EXPECT_FALSE(r.mixed);
    }
  }
}

TEST_F(PassWorkers, StoppedPoolRunsEverythingOnTheCaller) {
  SetPassThreads(3);
  StartPassWorkers();
  StopPassWorkers();
  Record r;
  RunPassTasks(5, Note, &r);
  for (uint32_t t = 0; t < 5; ++t) EXPECT_EQ(r.runs[t].load(), 1u);
  // With no workers left the caller counts as worker 0.
  EXPECT_EQ(r.maxWorker, 0u);
  EXPECT_EQ(r.threadOf[0], std::this_thread::get_id());
}

// A wide pass with both heads, feathering and colour bars, built on three threads straight into a
// target, against the reference built plane by plane into the staging buffer.
TEST_F(PassWorkers, PassOnThreeThreadsEqualsTheReference) {
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  HeadGeometry g{360, 1200, 300, 0, 2};
  // This job exists to build the feather table for level 40; fast and slow get the matching
  // featherRows through g.
  HeadDataJob table;
  table.job().featherLevel = 40;
  FeatherSetup(table.job());
  g.featherRows = FeatherRowsFor(40);
  SetPassThreads(3);
  StartPassWorkers();
  HeadDataJob fast(g);
  HeadDataJob slow(g);
  for (HeadDataJob* h : {&fast, &slow}) {
    PrintJob& job = h->job();
    job.reverse = 1;
    job.doubleHead = 1;
    job.headBOffsetForward = 13;
    job.headBOffsetReverse = 21;
    job.headBVerticalOffset = 6;
    job.layerDelayLines = 40;
    job.bidirOffset = 5;
    // 0xB7 leaves bits 3 and 6 clear, so head B rows 2 and 4 do not fire for pixels.
    job.whiteMask = 0xB7;
    job.passIndex = 2;
    job.passStartRow = 300;
    // Seeded again for each job, so both get the same random tables and pixels.
    std::mt19937 rng(3);
    for (auto& v : job.randomHalf) v = rng() & 1;
    for (auto& v : job.randomEighth) v = (rng() & 7) == 0;
    for (int p = 0; p < 5; ++p) {
      for (size_t i = 0; i < h->PassBytes(); ++i)
        job.pPassBuffer[p][i] = static_cast<uint8_t>(rng());
    }
  }
  std::vector<uint8_t> target(fast.StagingBytes(), 0x5A);
  BuildPassPlanesInto(fast.job(), target.data(), target.size());

  PrintJob& ref = slow.job();
  for (int p = 0; p < 5; ++p) {
    ref.colourIndex = static_cast<uint8_t>(p);
    const int64_t row =
        p == 4 ? int64_t{ref.passStartRow} - ref.layerDelayLines + ref.headBVerticalOffset
               : ref.passStartRow;
    ReferencePlanePass(ref, ref.pPassBuffer[p] + static_cast<size_t>(row) * ref.rowStride);
  }
  EXPECT_EQ(std::memcmp(target.data(), ref.pStaging, target.size()), 0);
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(std::memcmp(fast.job().pPassBuffer[p], ref.pPassBuffer[p], fast.PassBytes()), 0)
        << "plane " << p;
  }
  for (int p = 0; p < 4; ++p)
    EXPECT_EQ(fast.job().dotCount[p].load(), ref.dotCount[p].load()) << "plane " << p;
}

}  // namespace
}  // namespace velmora::testing
