/*
 * Plays transmitter and printer for a print job on one background thread. LinkStart launches Run,
 * which in each cycle answers a waiting command first and only then takes a ready swath, records
 * it and frees its slot. SendCommand and Run meet in cmdReplyState: the sender stores 1, the
 * thread turns it into 4 for success or 2 for refusal, and the sender puts it back to 0. The lists
 * of swaths and commands sit behind mutex_. A stop must raise the job's flags before it joins, or
 * the thread would run on.
 */
#include "support/test_link.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "pipeline/print_base.h"
#include "pipeline/swath_queue.h"
#include "platform/clock.h"

namespace velmora::testing {

namespace {

constexpr uint32_t kPollMs = 100;
constexpr uint8_t kJobCreate = 2;

}  // namespace

// Starts from all zeros, so a byte not set here is 0.
std::array<uint8_t, kTestParameterBytes> MakeTestParameterBlock() {
  std::array<uint8_t, kTestParameterBytes> b{};
  // Head A colour codes: plane codes 3, 0, 1, 2 in rows 0..3, the partner rows 7..4 the same.
  const uint8_t headA[8] = {3, 0, 1, 2, 2, 1, 0, 3};
  std::memcpy(&b[9], headA, sizeof headA);
  for (size_t i = 17; i <= 24; ++i) b[i] = 4;  // head B: white on every row
  PutU16(b.data() + 72, 1000);                 // feed calibration
  b[82] = 10;                                  // speed level: the base speed
  b[83] = 1;                                   // bidirectional
  b[90] = 0x10;                                // head A only
  b[91] = 0x00;                                // one Dx5 head
  b[216] = 0x02;                               // print mode
  b[219] = 100;                                // white rate
  return b;
}

void SetTestImage(PrintJob& job, uint16_t xResolution, uint16_t yResolution, uint32_t widthPixels,
                  uint32_t imageLines) {
  job.xResolution = xResolution;
  job.yResolution = yResolution;
  job.lineBits = widthPixels * 2;
  job.imageLines = imageLines;
  job.bitsPerPixel = 2;
  job.colourCount = 5;
  job.lineFormat = 2;  // PhotoPrint: the header gives the stored line length
  // Four pixels fit in a byte, rounded up: 10 pixels are 20 line bits and 3 stored bytes.
  job.fileRowBytes = (widthPixels + 3) / 4;
}

TestLink::TestLink() {
  block_ = MakeTestParameterBlock();
  for (auto& r : refuse_) r = false;
}

TestLink::~TestLink() {
  // Stops the thread as LinkStop does, but without counting a stop.
  if (thread_.joinable() && threadJob_ != nullptr) {
    threadJob_->jobClosing = 1;
    threadJob_->txRunning = 0;
  }
  Join();
}

void TestLink::RefuseCommand(uint8_t command, bool refuse) {
  if (command < refuse_.size()) refuse_[command] = refuse;
}

bool TestLink::LinkStart(PrintJob& job) {
  ++linkStarts_;
  if (failLinkStart_) {
    job.txRunning = 0;
    job.txFailed = 1;
    return 0;
  }
  // Set before the thread starts, because Run leaves its loop as soon as it reads 0.
  job.txRunning = 1;
  job.txFailed = 0;
  // A thread that exists stays in use, even one that has ended on its own.
  if (!thread_.joinable()) {
    // Cleared before the thread exists; done later, it could wipe out the mark of a thread that
    // had already ended.
    threadEnded_ = false;
    threadJob_ = &job;
    thread_ = std::thread(&TestLink::Run, this, &job);
  }
  return 1;
}

void TestLink::LinkStop(PrintJob& job) {
  ++linkStops_;
  job.jobClosing = 1;
  job.txRunning = 0;
  Join();
}

void TestLink::Join() {
  if (thread_.joinable()) thread_.join();
}

void TestLink::BreakLink() {
  // Stays set, so a thread started afterwards ends in its first cycle.
  broken_ = true;
}

bool TestLink::SendCommand(uint8_t command, PrintJob& job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(command);
  }
  if (job.txRunning == 0 || threadEnded_) return 0;
  job.cmdWords[0] = command;
  if (command == kJobCreate) {
    // Set while the "Job create" packet is built.
    job.layerDelayLines = static_cast<int32_t>(job.yResolution * 2.5999999046325684);
    job.copyGapLines =
        job.headLayout == 0x30
            ? static_cast<uint32_t>(job.layerDelayLines - job.headBVerticalOffset - 800)
            : job.yResolution;
  }
  // The release store comes after the command word and the line counts, so the thread that sees 1
  // sees them too.
  job.cmdReplyState.store(1, std::memory_order_release);
  for (;;) {
    if (JobMustStop(job)) {
      // "Job create" gives up on any stop; other commands wait on until a cancel, since Run still
      // answers them while a job stops.
      if (command == kJobCreate) return 0;
      if (JobCancelled(job)) {
        job.cmdReplyState = 0;
        return 0;
      }
    }
    const uint8_t state = job.cmdReplyState.load(std::memory_order_acquire);
    if (state == 2) {
      job.cmdReplyState = 0;
      return 0;
    }
    if (state == 4) {
      job.cmdReplyState = 0;
      return 1;
    }
    if (threadEnded_) return 0;
    platform::SleepMs(kPollMs);
  }
}

std::vector<SentSwath> TestLink::Sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

std::vector<uint8_t> TestLink::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

void TestLink::WaitCycles(uint64_t cycles) const {
  const uint64_t target = cycles_ + cycles;
  while (cycles_ < target && !threadEnded_) std::this_thread::yield();
}

void TestLink::Run(PrintJob* jobPtr) {
  PrintJob& job = *jobPtr;
  auto answerCommand = [&] {
    if (job.cmdReplyState.load(std::memory_order_acquire) != 1) return false;
    const uint16_t command = job.cmdId();
    job.awaitedReply = static_cast<uint8_t>(command);
    bool ok = !(command < refuse_.size() && refuse_[command]);
    // A refused "Job create" never reaches the base setup.
    if (ok && command == kJobCreate)
      ok = Api_BuildPrintBase(job, block_.data(), kTestParameterBytes);
    job.cmdReplyState.store(ok ? 4 : 2, std::memory_order_release);
    return true;
  };

  while (job.txRunning != 0) {
    ++cycles_;
    if (job.jobClosing == 1 || broken_) break;
    if (JobMustStop(job)) {
      if (JobCancelled(job)) break;
      answerCommand();
      platform::SleepMs(kPollMs);
      continue;
    }
    if (answerCommand()) {
      platform::SleepMs(kPollMs);
      continue;
    }
    // Checked after the commands, so a paused or held link still answers them.
    if (job.hostPause == 1 || hold_ || job.hostCancel == 1 || job.printerCancel == 1) {
      platform::SleepMs(kPollMs);
      continue;
    }
    Swath* slot = TakeReadySlot(job);
    if (slot == nullptr) {
      platform::SleepMs(kPollMs);
      continue;
    }
    SentSwath record;
    std::memcpy(record.header.data(), slot->header, kSwathHeaderBytes);
    record.dataLength = slot->dataLength;
    record.slot = slot;
    // The record keeps the slot's own dataLength, while reading is capped at the buffer size and
    // is 0 without a buffer.
    const uint32_t length =
        slot->data != nullptr ? std::min(slot->dataLength, job.swathBufferSize) : 0;
    for (uint32_t i = 0; i < length; ++i) record.dataSum += slot->data[i];
    if (keepData_) record.data.assign(slot->data, slot->data + length);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sent_.push_back(std::move(record));
    }
    // Freed last, because a free slot may be filled again.
    SetSwathState(slot, kSwathFree);
  }
  // Each way out of the loop ends here, so txFailed is 1 after an ordinary stop too.
  job.txFailed = 1;
  job.txRunning = 0;
  threadEnded_ = true;
}

}  // namespace velmora::testing
