// Waiting for a free slot and for the queue to drain, and what ends those waits.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "swath_queue/queue_fixture.h"

namespace velmora::testing {
namespace {

class QueueWaits : public QueueFixture {
 protected:
  // Fills all six slots: five ready, the sixth open.
  void FillRing() {
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(QueueData(static_cast<uint8_t>(i + 1)));
  }
  // Real-time wait until the virtual clock has been slept at least `ms` by the worker.
  void WaitSlept(uint64_t ms) {
    while (clock_.SleptMs() < ms) std::this_thread::yield();
  }
  size_t Count(const std::string& text) {
    const std::string log = LogText();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
};

TEST_F(QueueWaits, AFullRingWaitsUntilTheTransmitterFreesASlot) {
  FillRing();
  auto queued = std::async(std::launch::async, [&] { return QueueData(7); });
  WaitSlept(5200);  // more than 50 polls of 100 ms
  ASSERT_EQ(queued.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  Swath* s = TakeReadySlot(job());
  ASSERT_EQ(s, &job().swathSlots[0]);
  SetSwathState(s, kSwathFree);
  ASSERT_TRUE(queued.get());

  EXPECT_EQ(job().pOpenSwath, &job().swathSlots[0]);
  EXPECT_EQ(SwathNumberOf(job().swathSlots[0]), 7u);
  EXPECT_EQ(job().swathSlots[5].state.load(), kSwathReady) << "the previous open slot is released";
  EXPECT_EQ(Count("PC buffer wait..."), 1u);
  EXPECT_EQ(Count("PC overflow: "), 1u);
}

TEST_F(QueueWaits, AStopWhileWaitingForASlotEndsTheRound) {
  FillRing();
  auto queued = std::async(std::launch::async, [&] { return QueueData(7); });
  WaitSlept(300);
  job().hostCancel = 1;
  EXPECT_FALSE(queued.get());
  EXPECT_TRUE(LogHas("Get Pc buffer... bur quit!"));
  EXPECT_EQ(job().errorCode.load(), 0);
  EXPECT_EQ(job().swathNumber.load(), 6u);
}

TEST_F(QueueWaits, ATransmitterThatEndedOnItsOwnRaisesError26) {
  struct Case {
    uint8_t hostCancel;
    uint8_t printerCancel;
    uint8_t storedError;
    uint8_t expectedError;
  };
  // Only a transmitter gone without a cancel or an error of its own is error 26.
  const Case cases[] = {{0, 0, 0, 26}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 17, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << int(c.hostCancel) << int(c.printerCancel) << int(c.storedError));
    job().txFailed = 1;
    job().hostCancel = c.hostCancel;
    job().printerCancel = c.printerCancel;
    job().errorCode = c.storedError;
    EXPECT_EQ(AcquireSlot(job()), nullptr);
    EXPECT_EQ(job().errorCode.load(), c.expectedError);
  }
  EXPECT_EQ(Count("打印数据已经准备好，但TX线程已经结束\n"), 1u);
  EXPECT_EQ(Count("Get Pc buffer... bur quit!"), 3u);
  EXPECT_EQ(job().queueCount.load(), 0);
}

TEST_F(QueueWaits, QueueWaitLastsUntilTheLastSwathHasBeenSent) {
  // Taking a slot empties the count before its data has gone out; the buffers may only be freed
  // once the transmitter has let go of every slot.
  ASSERT_TRUE(QueueData(1));
  ASSERT_TRUE(QueueData(2));
  ASSERT_TRUE(QueueData(3));
  Swath* first = TakeReadySlot(job());
  Swath* second = TakeReadySlot(job());
  ASSERT_NE(second, nullptr);
  auto waited = std::async(std::launch::async, [&] { return WaitQueueSent(job()); });
  Swath* third = nullptr;
  while ((third = TakeReadySlot(job())) == nullptr) std::this_thread::yield();
  ASSERT_EQ(job().queueCount.load(), 0);
  const uint64_t slept = clock_.SleptMs();
  WaitSlept(slept + 1000);
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  SetSwathState(first, kSwathFree);
  SetSwathState(second, kSwathFree);
  WaitSlept(clock_.SleptMs() + 300);
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  SetSwathState(third, kSwathFree);
  EXPECT_EQ(waited.get(), 1);
}

TEST_F(QueueWaits, QueueWaitEndsWhenTheTransmitterHasEnded) {
  ASSERT_TRUE(QueueData(1));
  job().txRunning = 0;
  EXPECT_EQ(WaitQueueSent(job()), 1);
  EXPECT_EQ(clock_.SleptMs(), 0u);
  EXPECT_EQ(job().swathSlots[0].state.load(), kSwathReady);
  EXPECT_EQ(job().queueOpen.load(), 1);
  EXPECT_TRUE(LogHas("\nWait swath Queue sended.0-1-1"));
}

TEST_F(QueueWaits, QueueWaitEndsWhenTheJobMustStop) {
  // The transmitter takes no swath while the job must stop, so the queue would never drain.
  ASSERT_TRUE(QueueData(1));
  ASSERT_TRUE(QueueData(2));
  auto waited = std::async(std::launch::async, [&] { return WaitQueueSent(job()); });
  WaitSlept(500);
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  job().errorCode = 26;
  EXPECT_EQ(waited.get(), 1);
  EXPECT_EQ(job().queueCount.load(), 2);
}

TEST_F(QueueWaits, AHostCancelWaitsForThePrintersConfirmation) {
  job().hostCancel = 1;  // queue empty, transmitter running
  auto waited = std::async(std::launch::async, [&] { return WaitQueueSent(job()); });
  WaitSlept(2000);
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  job().printerCancel = 1;
  EXPECT_EQ(waited.get(), 1);
  EXPECT_TRUE(LogHas("All swath sended!"));
}

TEST_F(QueueWaits, AHostCancelStopsWaitingWhenTheTransmitterEnds) {
  job().hostCancel = 1;
  auto waited = std::async(std::launch::async, [&] { return WaitQueueSent(job()); });
  WaitSlept(1000);
  job().txRunning = 0;
  EXPECT_EQ(waited.get(), 1);
}

}  // namespace
}  // namespace velmora::testing
