// How passes become swaths: runs of empty passes, leading empties, the open slot, ring order.
#include <gtest/gtest.h>

#include <random>

#include "swath_queue/queue_fixture.h"

namespace velmora::testing {
namespace {

using SwathQueue = QueueFixture;

// An empty pass takes no slot; it adds its motor steps to a sum. The next data pass first turns
// that sum into one swath without data, here 3 x 100 = 300 steps, and then opens its own swath.
// Queueing a swath releases the one opened before it, so the newest data swath cannot be taken
// yet.
TEST_F(SwathQueue, EmptyPassesBetweenDataPassesBecomeOneAdvanceSwath) {
  // The fixture raises passNumber before calling QueueSwath, and the log prints that number minus
  // one. The first empty pass goes from 10 to 11 and is logged as swath10.
  job().passNumber = 9;          // the next pass built is pass 9
  ASSERT_TRUE(QueueData(0x11));  // pass 9
  ASSERT_TRUE(QueueEmpty());     // 10
  ASSERT_TRUE(QueueEmpty());     // 11
  ASSERT_TRUE(QueueEmpty());     // 12
  ASSERT_TRUE(QueueData(0x22));  // 13

  const std::vector<Taken> taken = Drain();
  ASSERT_EQ(taken.size(), 2u) << "pass 13's swath stays open until the next pass is decided";
  EXPECT_EQ(taken[0].number, 1u);
  EXPECT_EQ(taken[0].dataLength, 3200u);
  EXPECT_EQ(taken[0].firstByte, 0x11);
  EXPECT_EQ(taken[0].advanceSteps, kTestStepSteps);
  EXPECT_EQ(taken[1].number, 2u);
  EXPECT_EQ(taken[1].dataLength, 0u);
  EXPECT_EQ(taken[1].advanceSteps, 3u * kTestStepSteps);
  EXPECT_EQ(taken[1].lastFlag, 0);
  EXPECT_EQ(job().emptySteps, 0u);

  EXPECT_EQ(job().pOpenSwath, &job().swathSlots[2]);
  EXPECT_EQ(job().swathSlots[2].state.load(), kSwathBuilding);
  EXPECT_EQ(SwathNumberOf(job().swathSlots[2]), 3u);

  EXPECT_TRUE(LogHas("swath10 empty\n"));
  EXPECT_TRUE(LogHas("swath12 empty\n"));
  EXPECT_TRUE(LogHas("EmptySteps: 300-0\n"));
}

// With no data swath before them, empty passes are dropped: they take no swath number and add no
// steps. Three data passes are needed here because Drain gets nothing until three swaths are
// counted.
TEST_F(SwathQueue, LeadingEmptyPassesAdvanceNoPaper) {
  ASSERT_TRUE(QueueEmpty());
  ASSERT_TRUE(QueueEmpty());
  ASSERT_TRUE(QueueData(1));
  ASSERT_TRUE(QueueData(2));
  ASSERT_TRUE(QueueData(3));
  EXPECT_EQ(job().swathNumber.load(), 3u);

  const std::vector<Taken> taken = Drain();
  ASSERT_EQ(taken.size(), 2u);
  for (const Taken& t : taken) {
    EXPECT_GT(t.dataLength, 0u);
    EXPECT_EQ(t.advanceSteps, kTestStepSteps);
  }
  EXPECT_FALSE(LogHas("EmptySteps"));
}

// After the reset the next two empty passes have no pending swath to follow, so they are treated
// like leading ones. The swath opened by the first data pass is still released normally, which is
// why marker 1 is taken first.
TEST_F(SwathQueue, EmptyPassesRightAfterAFlushAreDropped) {
  ASSERT_TRUE(QueueData(1));
  ASSERT_TRUE(QueueEmpty());
  ASSERT_TRUE(QueueEmpty());
  // What the flush leaves behind: no pending swath, no counted empties.
  job().swathPending = 0;
  job().emptySteps = 0;
  ASSERT_TRUE(QueueEmpty());
  ASSERT_TRUE(QueueEmpty());
  ASSERT_TRUE(QueueData(2));
  ASSERT_TRUE(QueueData(3));

  const std::vector<Taken> taken = Drain();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].firstByte, 1);
  EXPECT_EQ(taken[1].firstByte, 2);
  EXPECT_GT(taken[1].dataLength, 0u);
  EXPECT_EQ(job().swathNumber.load(), 3u);
}

// The count includes the swath that is still open. After two data passes one slot is ready but the
// count is 2, so nothing is handed over; the third pass brings it to 3 and the first slot can go.
TEST_F(SwathQueue, TransmitterWaitsForThreeQueuedSwaths) {
  ASSERT_TRUE(QueueData(1));
  ASSERT_TRUE(QueueData(2));
  EXPECT_EQ(TakeReadySlot(job()), nullptr);
  EXPECT_EQ(job().queueOpen.load(), 0);
  ASSERT_TRUE(QueueData(3));
  Swath* first = TakeReadySlot(job());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(job().queueOpen.load(), 1);
  EXPECT_EQ(first->state.load(), kSwathSending);
  EXPECT_EQ(SwathNumberOf(*first), 1u);
  // Taking a slot lowers the count at once, while the slot stays in the sending state until the
  // transmitter frees it.
  EXPECT_EQ(job().queueCount.load(), 2);
  // Once open, the queue stays open even when it runs low.
  SetSwathState(first, kSwathFree);
  Swath* second = TakeReadySlot(job());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SwathNumberOf(*second), 2u);
  // The count is still 1 here, but the remaining slot is in the building state, and a slot has to
  // be ready to be taken.
  EXPECT_EQ(TakeReadySlot(job()), nullptr) << "the third swath is still open";
}

// Two swaths never reach the threshold of three, so such a job depends on WaitQueueSent: it
// releases the open swath, opens the queue and then waits for the slots to be let go.
TEST_F(SwathQueue, TwoSwathJobStartsSendingOnlyAtTheJobEnd) {
  ASSERT_EQ(link_.LinkStart(job()), 1);
  ASSERT_TRUE(QueueData(1));
  ASSERT_TRUE(QueueData(2));
  // Gives the link thread 20 cycles in which it could wrongly take a swath; checking at once would
  // prove nothing.
  link_.WaitCycles(20);
  EXPECT_TRUE(link_.Sent().empty());
  EXPECT_EQ(job().queueOpen.load(), 0);

  EXPECT_EQ(WaitQueueSent(job()), 1);
  const std::vector<SentSwath> sent = link_.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header[20], 1);
  EXPECT_EQ(sent[1].header[20], 2);
  // The second swath holds 3200 bytes of value 2, so its byte sum is 6400.
  EXPECT_EQ(sent[1].dataSum, 2u * 3200u);
  EXPECT_EQ(job().queueCount.load(), 0);
  EXPECT_EQ(job().pOpenSwath, nullptr);
  EXPECT_EQ(job().printedLines.load(), job().imageLines);
  EXPECT_TRUE(LogHas("\nWait swath Queue sended."));
  EXPECT_TRUE(LogHas("All swath sended!"));
  link_.LinkStop(job());
}

// Builds the expected swaths alongside the real queue and compares them with what the link thread
// recorded. The generator has a fixed seed, so the mix of passes is the same on every run.
TEST_F(SwathQueue, SlotsAreHandedOverOnceAndInOrder) {
  // A long run of passes, some empty, against the link thread: every swath arrives exactly once,
  // in build order, with its own data, through the slots in ring order.
  struct Expected {
    uint32_t dataLength;
    uint32_t steps;
    uint8_t marker;
  };
  std::vector<Expected> expected;
  std::mt19937 random(7);
  uint32_t emptyRun = 0;
  bool pending = false;
  job().imageLines = 1000;

  ASSERT_EQ(link_.LinkStart(job()), 1);
  for (int pass = 0; pass < 400; ++pass) {
    const bool empty = random() % 3 == 0;
    if (empty) {
      ASSERT_TRUE(QueueEmpty());
      ++emptyRun;
      continue;
    }
    // Markers run from 1 to 251 and are never 0, so a data swath cannot have the byte sum of an
    // advance swath.
    const uint8_t marker = static_cast<uint8_t>(pass % 251 + 1);
    // Sizes are multiples of 320 from 320 to 6080. They need no rounding and stay below the
    // 6400-byte buffer, so dataLength must equal the requested size.
    const uint32_t bytes = 320 * (1 + random() % 19);
    // An advance swath is expected only when a data pass came before the empty run and another one
    // follows it. It goes in ahead of the new data swath because it uses the earlier slot.
    if (emptyRun > 0 && pending) expected.push_back({0, emptyRun * kTestStepSteps, 0});
    emptyRun = 0;
    pending = true;
    expected.push_back({bytes, kTestStepSteps, marker});
    ASSERT_TRUE(QueueData(marker, bytes));
  }
  EXPECT_EQ(WaitQueueSent(job()), 1);
  link_.LinkStop(job());

  const std::vector<SentSwath> sent = link_.Sent();
  ASSERT_EQ(sent.size(), expected.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    // Only the header is copied into this view, so that the normal accessors can read it; its data
    // pointer must not be used.
    Swath view{};
    std::memcpy(view.header, sent[i].header.data(), kSwathHeaderBytes);
    EXPECT_EQ(SwathNumberOf(view), i + 1);
    EXPECT_EQ(sent[i].dataLength, expected[i].dataLength);
    EXPECT_EQ(SwathAdvanceSteps(view), expected[i].steps);
    EXPECT_EQ(sent[i].dataSum, static_cast<uint64_t>(expected[i].marker) * expected[i].dataLength);
    // Advance swaths use up slots like data swaths, so the seventh swath sent, index 6, is back in
    // slot 0.
    EXPECT_EQ(sent[i].slot, &job().swathSlots[i % kSwathSlots]);
  }
  for (const Swath& s : job().swathSlots) EXPECT_EQ(s.state.load(), kSwathFree);
  EXPECT_EQ(job().queueCount.load(), 0);
}

// The cancel is checked before a slot is claimed, so neither the swath number nor the count moves.
TEST_F(SwathQueue, EmptyStepsAreNotQueuedOnceThePrinterCancelled) {
  job().printerCancel = 1;
  SendEmptySteps(500, job(), 0);
  EXPECT_EQ(job().swathNumber.load(), 0u);
  EXPECT_EQ(job().queueCount.load(), 0);
  EXPECT_FALSE(LogHas("EmptySteps"));
}

// SendEmptySteps writes the steps, number, last flag and zero length but leaves the position and
// speed bytes alone. In an advance swath those bytes therefore still describe the slot's earlier
// data swath; byte 6 keeps 0xD0, the low byte of 46 x 600 = 27600.
TEST_F(SwathQueue, EmptyStepsCarryTheLastFlagAndKeepTheSlotsOtherFields) {
  // Go once round the ring so that slot 0 has held a data swath before.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(QueueData(static_cast<uint8_t>(i + 1)));
  ASSERT_EQ(Drain().size(), 5u);
  const uint16_t previousStart = SwathStartPos(job().swathSlots[0]);
  const uint8_t previousSpeed = job().swathSlots[0].header[6];

  SendEmptySteps(777, job(), 1);
  const Swath& slot = job().swathSlots[0];
  // Unlike a data swath, an advance swath is ready straight away and does not wait for the next
  // pass.
  EXPECT_EQ(slot.state.load(), kSwathReady);
  EXPECT_EQ(slot.dataLength, 0u);
  EXPECT_EQ(SwathAdvanceSteps(slot), 777u);
  EXPECT_EQ(SwathLastFlag(slot), 1);
  EXPECT_EQ(SwathNumberOf(slot), 7u);
  EXPECT_EQ(SwathStartPos(slot), previousStart);
  EXPECT_EQ(slot.header[6], previousSpeed);
  EXPECT_TRUE(LogHas("EmptySteps: 777-1\n"));
}

TEST_F(SwathQueue, TakingWithACountAlreadyAtZeroIsLoggedAndKeepsZero) {
  // The queue is opened by hand because the count, still 0, could not reach the threshold.
  job().queueOpen = 1;
  job().swathSlots[0].state = kSwathReady;  // ready, but never counted
  Swath* s = TakeReadySlot(job());
  ASSERT_EQ(s, &job().swathSlots[0]);
  // The slot is handed over and the read index moves on, but the count is held at 0 instead of
  // dropping below it.
  EXPECT_EQ(job().queueCount.load(), 0);
  EXPECT_EQ(job().queueReadIndex.load(), 1);
  EXPECT_TRUE(LogHas("Queue ready Error overflow:1-0"));
}

}  // namespace
}  // namespace velmora::testing
