// The transmit thread: start, stop, its cycle and what it sends.
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/byte_order.h"
#include "link/log.h"
#include "link/swath.h"
#include "link/transmit.h"
#include "link/usb_transport.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace velmora {

// The running thread behind LinkJob::hTxThread.
struct TxThreadHandle {
  std::thread thread;
  std::atomic<bool> finished{false};
};

namespace {

constexpr uint32_t kIdlePollMs = 100;
constexpr uint32_t kAfterCommandMs = 1000;
constexpr uint32_t kCancelSpacingMs = 100;
constexpr uint32_t kPauseSpacingMs = 300;
constexpr uint32_t kStopGraceMs = 1000;
constexpr uint32_t kStopPollMs = 100;
constexpr int kStopPolls = 202;

// Packet offsets of the swath packet.
constexpr size_t kSwathPacketLength = 8;
constexpr size_t kSwathPacketHeader = 28;

// Joins and frees a thread handle whose thread has finished (or is being waited for).
void ReleaseHandle(TxThreadHandle* handle) {
  if (handle == nullptr) return;
  if (handle->thread.get_id() == std::this_thread::get_id()) {
    handle->thread.detach();  // never join oneself; the thread is on its way out
  } else if (handle->thread.joinable()) {
    handle->thread.join();
  }
  delete handle;
}

}  // namespace

bool LinkStart(LinkJob& job) {
  // A thread that has ended by itself is collected so a new one can start.
  TxThreadHandle* old = job.hTxThread.load();
  if (old != nullptr && old->finished) {
    job.hTxThread = nullptr;
    ReleaseHandle(old);
  }
  job.txRunning = 1;
  job.txFailed = 0;
  if (job.hDevice.load() == nullptr) {
    // Without the id texts any USB device would match.
    if (job.usbVid[0] == '\0' || job.usbPid[0] == '\0') SetUsbIds(job);
    if (!OpenPrinterDevice(job)) {
      Log(job, "无法开启目标设备，请确认连线已经正确或驱动已经安装成功 %X-%X-%d\r\n", 0, 0, 1);
      SetError(job, kErrorDeviceLinkFail);
      job.txRunning = 0;
      job.txFailed = 1;
      return false;
    }
  }
  if (job.hTxThread.load() == nullptr) {
    auto* handle = new TxThreadHandle;
    try {
      handle->thread = platform::StartThread(
          [&job, handle] {
            TransmitThread(job);
            handle->finished = true;
          },
          platform::ThreadPriority::Highest);
    } catch (const std::system_error&) {
      delete handle;
      Log(job, "Create Tx thread fail!!!\r\n");
      job.txRunning = 0;
      job.txFailed = 1;
      return false;
    }
    job.hTxThread = handle;
  }
  Log(job, "Link Start %X%02X-%d\n", 0, 0, 1);
  return true;
}

void LinkStop(LinkJob& job) {
  job.jobClosing = 1;
  if (job.txRunning == 1) {
    platform::SleepMs(kStopGraceMs);
    job.txRunning = 0;
    const uint32_t stopped = platform::TickMs();
    int polls = 0;
    while (job.txFailed != 1) {
      if (polls == kStopPolls) {
        // Every wait of the thread watches the stop, so it ends on its own; it is joined below.
        Log(job, "\n强行退出TX线程,delay:%dms", platform::TickMs() - stopped);
        break;
      }
      platform::SleepMs(kStopPollMs);
      ++polls;
    }
    Log(job, "Tx task end delay:%dms", platform::TickMs() - stopped);
  }
  ReleaseHandle(job.hTxThread.exchange(nullptr));
  ClosePrinterDevice(job);
}

int TransmitThread(LinkJob& job) {
  // Every transfer of this thread ends once the link is being stopped.
  WatchLinkStop(&job);
  PendingCommand pending;
  int code = kTxEndFailed;
  while (job.txRunning != 0) {
    if (job.jobClosing == 1) {
      code = kTxEndClosing;
      break;
    }
    if (JobMustStop(job)) {
      if (JobCancelled(job)) {
        code = kTxEndCancelled;
        break;
      }
      if (ChooseStateCommand(job, pending) && !SendPendingCommand(job, pending)) {
        job.txRunning = 0;
      }
      platform::SleepMs(kIdlePollMs);
    } else if (ChooseStateCommand(job, pending)) {
      if (!SendPendingCommand(job, pending)) job.txRunning = 0;
      platform::SleepMs(kAfterCommandMs);
    } else if (job.hostPause == 1) {
      platform::SleepMs(kIdlePollMs);
    } else if (TakeSwathToSend(job)) {
      if (!SendSwath(job)) job.txRunning = 0;
    } else {
      platform::SleepMs(kIdlePollMs);
    }
  }
  Log(job, "Task end(%d)!", code);
  WatchLinkStop(nullptr);
  job.txFailed = 1;
  job.txRunning = 0;
  return code;
}

bool ChooseStateCommand(LinkJob& job, PendingCommand& pending) {
  uint8_t waiting = kCmdWaiting;
  if (job.cmdReplyState.compare_exchange_strong(waiting, kCmdSending)) {
    // Taken: from here the job thread leaves the command area alone until the outcome.
    pending.sequence = job.cmdSequence;
    std::memcpy(pending.packet, job.cmdArea, kCommandPacketBytes);
    pending.fromJobThread = true;
    job.awaitedReply = static_cast<uint8_t>(job.cmdId());
    return true;
  }
  if (job.queueOpen != 1) return false;
  uint8_t command = 0;
  if (job.cancelRequest == 1) {
    command = kCmdCancel;
    platform::SleepMs(kCancelSpacingMs);
  } else if (job.pauseRequest == 1) {
    command = job.printerPause == 1 ? kCmdStateQuery : kCmdPause;
    platform::SleepMs(kPauseSpacingMs);
  } else if (job.printerPause == 1) {
    command = kCmdResume;
  } else {
    return false;
  }
  // The thread's own commands are built in its own packet, never in the job thread's area.
  FillJobCommand(job, command, pending.packet);
  pending.fromJobThread = false;
  job.awaitedReply = command;
  return true;
}

bool SendPendingCommand(LinkJob& job, PendingCommand& pending) {
  const uint32_t handOver = pending.fromJobThread ? pending.sequence : 0;
  const bool done = Transact(job, pending.packet, kCommandPacketBytes, nullptr, 0, handOver);
  pending.fromJobThread = false;
  if (handOver == 0) return done;
  job.cmdReplySequence = handOver;
  uint8_t sending = kCmdSending;
  job.cmdReplyState.compare_exchange_strong(sending, done ? kCmdAcknowledged : kCmdFailed);
  if (done && GetU16(pending.packet) == kCmdJobEnd) {
    // The printer has no job any more: no pause, resume or cancel is sent for it.
    job.queueOpen = 0;
  }
  // A command the job thread gave up is no failure of the link: the thread carries on.
  return done || job.cmdWithdrawn == handOver;
}

bool TakeSwathToSend(LinkJob& job) {
  if (job.hostCancel == 1 || job.hostPause == 1 || job.printerCancel == 1) return false;
  Swath* slot = job.TakeReadySwath();
  if (slot == nullptr) return false;
  job.pTxSwath = slot;
  job.awaitedReply = kCmdSwath;
  return true;
}

bool SendSwath(LinkJob& job) {
  Swath* slot = job.pTxSwath;
  if (slot == nullptr) return false;
  DecideSpit(job, *slot);
  uint8_t packet[kCommandPacketBytes] = {};
  PutU16(packet, kCmdSwath);
  PutU32(packet + kSwathPacketLength, slot->dataLength);
  std::memcpy(packet + kSwathPacketHeader, slot->header, kSwathHeaderBytes);
  if (!Transact(job, packet, sizeof packet, slot->data, slot->dataLength)) return false;
  job.SwathSent(*slot);
  return true;
}

}  // namespace velmora
