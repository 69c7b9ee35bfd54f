// Reconnection after a broken transfer.
#include <cerrno>

#include "link/command_packet.h"
#include "link/log.h"
#include "link/transmit.h"
#include "link/usb_transport.h"
#include "platform/clock.h"

namespace velmora {

namespace {
constexpr uint32_t kFirstPauseMs = 3000;
constexpr uint32_t kLastPauseMs = 8000;
constexpr uint32_t kPauseStepMs = 1000;
constexpr uint32_t kSettleMs = 200;
}  // namespace

bool WaitUnlessStopped(const LinkJob& job, uint32_t ms) {
  while (ms > 0) {
    if (LinkStopRequested(job)) return false;
    const uint32_t step = ms < 100 ? ms : 100;
    platform::SleepMs(step);
    ms -= step;
  }
  return !LinkStopRequested(job);
}

namespace {

// Waits as WaitUnlessStopped, but the operator's Stop (the host cancel) also ends the wait: a
// job being cancelled does not wait for a printer to come back.
bool WaitUnlessStoppedOrCancelled(const LinkJob& job, uint32_t ms) {
  while (ms > 0) {
    if (job.hostCancel == 1) return false;
    const uint32_t step = ms < 100 ? ms : 100;
    if (!WaitUnlessStopped(job, step)) return false;
    ms -= step;
  }
  return job.hostCancel != 1;
}

}  // namespace

bool Reconnect(LinkJob& job) {
  Log(job, "\r\n重新连接...");
  ClosePrinterDevice(job);
  uint32_t pause = kFirstPauseMs;
  int attempt = 0;
  for (;;) {
    if (OpenPrinterDevice(job)) {
      if (!WaitUnlessStoppedOrCancelled(job, kSettleMs)) return false;
      if (LinkCheck(job.hDevice.load())) return true;
    }
    if (pause >= kLastPauseMs) {
      Log(job, "连接失败\r\n");
      return false;
    }
    const int lastError = errno;
    ++attempt;
    pause += kPauseStepMs;
    Log(job, "第%d连接失败(error code:%d),继续尝试连接...\n", attempt, lastError);
    if (!WaitUnlessStoppedOrCancelled(job, pause)) return false;
  }
}

}  // namespace velmora
