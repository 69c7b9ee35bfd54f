// The six-slot swath ring: taking, releasing and draining slots.
#include "pipeline/swath_queue.h"

#include "link/log.h"
#include "platform/clock.h"

namespace velmora {

namespace {

constexpr uint32_t kPollMs = 100;
constexpr uint32_t kLongWaitPolls = 50;  // 5 s of polls before "PC buffer wait..."
constexpr uint8_t kOpenThreshold = 3;    // swaths queued before the transmitter starts

uint8_t NextIndex(uint8_t index) {
  return static_cast<uint8_t>((index + 1) % kSwathSlots);
}

// The only reason to stop is that the transmit thread has ended on its own: no cancel and no
// error stored. Then the job ends with kErrorPrinterCancelJob instead of quietly.
bool OnlyTransmitterGone(const PrintJob& job) {
  return job.txFailed == 1 && job.hostCancel != 1 && job.printerCancel != 1 &&
         job.errorCode == kErrorNone;
}

// A slot the transmitter has taken but not yet freed: its data is still being read.
bool SlotBeingSent(const PrintJob& job) {
  for (const Swath& slot : job.swathSlots) {
    if (slot.state.load(std::memory_order_acquire) == kSwathSending) return true;
  }
  return false;
}

}  // namespace

void SetSwathState(Swath* slot, uint8_t state) {
  if (slot == nullptr) return;
  slot->state.store(state, std::memory_order_release);
}

Swath* TakeFreeSlot(PrintJob& job) {
  const uint8_t index = job.queueWriteIndex.load(std::memory_order_relaxed);
  if (index >= kSwathSlots) return nullptr;
  Swath* slot = &job.swathSlots[index];
  // Acquire: the transmitter's reads of this slot are finished before we overwrite it.
  if (slot->state.load(std::memory_order_acquire) != kSwathFree) return nullptr;
  slot->state.store(kSwathBuilding, std::memory_order_relaxed);
  job.queueWriteIndex.store(NextIndex(index), std::memory_order_relaxed);
  job.queueCount.fetch_add(1, std::memory_order_acq_rel);
  return slot;
}

Swath* AcquireSlot(PrintJob& job) {
  const uint32_t startMs = platform::TickMs();
  uint32_t waits = 0;
  Swath* slot = nullptr;
  for (;;) {
    if (JobMustStop(job)) {
      if (OnlyTransmitterGone(job)) {
        Log(job, "打印数据已经准备好，但TX线程已经结束\n");
        SetError(job, kErrorPrinterCancelJob);
      } else {
        Log(job, "Get Pc buffer... bur quit!");
      }
      return nullptr;
    }
    slot = TakeFreeSlot(job);
    if (slot != nullptr) break;
    platform::SleepMs(kPollMs);
    ++waits;
    if (waits == kLongWaitPolls) Log(job, "PC buffer wait...");
  }
  job.swathNumber.fetch_add(1, std::memory_order_relaxed);
  if (waits >= 2) Log(job, "PC overflow: %d", static_cast<int>(platform::TickMs() - startMs));
  return slot;
}

Swath* TakeReadySlot(PrintJob& job) {
  while (job.queueOpen.load() == 0) {
    if (job.queueCount.load() < kOpenThreshold) return nullptr;
    job.queueOpen.store(1);
  }
  const uint8_t index = job.queueReadIndex.load(std::memory_order_relaxed);
  if (index >= kSwathSlots) return nullptr;
  Swath* slot = &job.swathSlots[index];
  // Acquire: the builder's header and data writes are visible once we see the slot ready.
  if (slot->state.load(std::memory_order_acquire) != kSwathReady) return nullptr;
  slot->state.store(kSwathSending, std::memory_order_relaxed);
  const uint8_t next = NextIndex(index);
  job.queueReadIndex.store(next, std::memory_order_relaxed);

  uint8_t count = job.queueCount.load();
  while (count != 0 &&
         !job.queueCount.compare_exchange_weak(count, static_cast<uint8_t>(count - 1))) {
  }
  if (count == 0) {
    Log(job, "Queue ready Error overflow:%d-%d", next, job.queueWriteIndex.load());
  }
  return slot;
}

int WaitQueueSent(PrintJob& job) {
  job.queueOpen.store(1);
  if (job.pOpenSwath != nullptr) {
    SetSwathState(job.pOpenSwath, kSwathReady);
    job.pOpenSwath = nullptr;
  }
  Log(job, "\nWait swath Queue sended.%d-%d-%d", job.queueReadIndex.load(),
      job.queueWriteIndex.load(), job.queueCount.load());
  for (;;) {
    const bool hostCancelPending =
        job.printerCancel == 0 && job.hostCancel == 1 && job.txRunning == 1;
    // queueCount drops when the transmitter takes a slot, before it has sent the data; the job's
    // buffers are freed after this wait, so a slot still being sent is waited for as long as the
    // transmitter runs.
    const bool stillSending = job.txRunning == 1 && SlotBeingSent(job);
    if (!hostCancelPending && !stillSending) {
      if (job.queueCount == 0 || job.txRunning == 0 || job.printerCancel == 1) break;
      // The transmitter takes no swath while the job must stop, so the queue would never drain.
      if (JobMustStop(job)) break;
    }
    platform::SleepMs(kPollMs);
  }
  job.printedLines.store(job.imageLines);
  Log(job, "All swath sended!");
  return 1;
}

}  // namespace velmora
