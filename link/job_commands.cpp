// Job-control commands: their packets, and the hand-over to the transmit thread.
#include <cstring>

#include "base/byte_order.h"
#include "link/command_packet.h"
#include "link/log.h"
#include "params/printer_parameters.h"
#include "platform/clock.h"

namespace velmora {

namespace {

constexpr double kLayerDelayFactor = 2.5999999046325684;
constexpr uint32_t kHeadBDelayReserve = 800;
constexpr uint32_t kNoticeMs = 3000;
constexpr uint32_t kPollMs = 100;

bool IsJobCommand(uint8_t command) {
  switch (command) {
    case kCmdJobCreate:
    case kCmdJobStart:
    case kCmdJobEnd:
    case kCmdPause:
    case kCmdResume:
    case kCmdCancel:
    case kCmdStateQuery:
      return true;
    default:
      return false;
  }
}

// Sets the layer delay and the gap between copies, then fills the "Job create" fields.
void FillJobCreate(LinkJob& job, uint8_t* p) {
  job.layerDelayLines = static_cast<int32_t>(job.yResolution * kLayerDelayFactor);
  if (job.headLayout == 0x30) {
    // The gap cannot be negative: a head-B offset beyond the layer delay leaves no gap.
    const int64_t gap = static_cast<int64_t>(job.layerDelayLines) - job.headBVerticalOffset -
                        static_cast<int64_t>(kHeadBDelayReserve);
    job.copyGapLines = gap > 0 ? static_cast<uint32_t>(gap) : 0;
  } else {
    job.copyGapLines = job.yResolution;
  }
  const uint32_t gap = job.copyGapLines;
  const uint32_t totalLines =
      job.seamless == 0 ? (job.imageLines + gap) * job.copies : job.copies * job.imageLines + gap;
  p[4] = 0;
  p[7] = 0;
  p[8] = static_cast<uint8_t>(job.yResolution / 300);
  p[10] = static_cast<uint8_t>(kStepOverlap);
  Log(job, "---StepOverLap:%d", kStepOverlap);
  PutU16(p + 16, job.xResolution);
  PutU16(p + 18, job.yResolution);
  PutU32(p + 20, job.lineBits);
  PutU32(p + 24, totalLines);
}

// Image width in mm; 0 when the resolution or pixel depth is unknown.
uint32_t ImageWidthMm(const LinkJob& job) {
  const double pixelsPerInchBits = static_cast<double>(job.xResolution) * job.bitsPerPixel;
  if (pixelsPerInchBits <= 0.0) return 0;
  const double mm = (job.lineBits * 25.4 + 10.0) / pixelsPerInchBits;
  return static_cast<uint32_t>(static_cast<uint64_t>(mm) & 0xFFFF);
}

// Carriage timing word of "Job start"; the quotient is 0 while speed or divider is unknown.
uint32_t CarriageTiming(const LinkJob& job) {
  uint32_t steps = 0;
  if (job.carriageSpeed != 0 && job.dotClockDiv != 0) {
    steps = 48000000u / (job.carriageSpeed * 150u);
    steps = steps * job.dotClockMul / job.dotClockDiv;
  }
  return steps | 0x600000u;
}

void FillJobStart(LinkJob& job, uint8_t* p) {
  p[4] = 0;
  p[7] = static_cast<uint8_t>(((job.dotClockDiv - 1) * 8) | (job.dotClockMul - 1));
  p[8] = job.passCount;
  p[9] = job.carriageSpeed;
  p[10] = 20;
  p[11] = 1;
  p[12] = 1;
  p[13] = job.bidirFine;
  PutU16(p + 14, kCarriageShiftLength);
  Log(job, "---CarShiftLen:%d", kCarriageShiftLength);
  PutU16(p + 16, job.xResolution);
  PutU16(p + 18, job.yResolution);
  PutU32(p + 20, ImageWidthMm(job));
  PutU32(p + 24, job.imageLines);
  p[28] = job.dotClockMul;
  p[29] = job.dotClockDiv;
  PutU32(p + 36, CarriageTiming(job));
  p[41] = 15;
  const PrinterParameters& params = *GetPrinterParameters();
  if (params.uvMode() != 0) {
    p[42] = params.uvMode();
    p[43] = params.uvLeft();
    p[44] = params.uvRight();
    p[45] = params.uvWidth();
    Log(job, "UV设置打开 L:%dmm, R:%dmm, w:%d", params.uvLeft(), params.uvRight(),
        params.uvWidth());
  }
}

}  // namespace

bool FillJobCommand(LinkJob& job, uint8_t command, uint8_t* packet) {
  if (!IsJobCommand(command)) {
    Log(job, "未知命令... %d\r\n", command);
    return false;
  }
  // Bytes a kind does not set are cleared, so nothing of the previous command lingers.
  std::memset(packet, 0, kCommandPacketBytes);
  PutU16(packet, command);
  if (command == kCmdJobCreate) FillJobCreate(job, packet);
  if (command == kCmdJobStart) FillJobStart(job, packet);
  return true;
}

bool BuildJobCommand(uint8_t command, LinkJob& job) {
  if (!FillJobCommand(job, command, job.cmdArea)) {
    job.cmdWords[0] = command;
    return false;
  }
  job.cmdSequence.fetch_add(1);
  job.cmdReplyState = kCmdWaiting;
  return true;
}

namespace {

// True when the transmit thread has ended: it will never touch the hand-over again.
bool TransmitterEnded(const LinkJob& job) {
  return job.txFailed == 1 && job.txRunning == 0;
}

// Gives up hand-over `sequence`: a command not yet taken is withdrawn at once; for one in
// progress the transmit thread is told and its exchange waited for (it ends within one attempt).
// True when the printer had acknowledged the command by then.
bool WithdrawCommand(LinkJob& job, uint32_t sequence) {
  job.cmdWithdrawn = sequence;
  uint8_t expected = kCmdWaiting;
  if (job.cmdReplyState.compare_exchange_strong(expected, kCmdIdle)) return false;
  while (job.cmdReplyState == kCmdSending && !TransmitterEnded(job)) platform::SleepMs(kPollMs);
  const bool acknowledged =
      job.cmdReplyState == kCmdAcknowledged && job.cmdReplySequence == sequence;
  job.cmdReplyState = kCmdIdle;
  return acknowledged;
}

}  // namespace

bool SendCommand(uint8_t command, LinkJob& job) {
  if (job.txRunning == 0) return false;
  // An unknown command would never get an outcome.
  if (!BuildJobCommand(command, job)) return false;
  const uint32_t sequence = job.cmdSequence;
  uint32_t noticeStart = platform::TickMs();
  for (;;) {
    if (JobMustStop(job)) {
      if (JobCancelled(job)) {
        Log(job, "Cmm(%d) Quit:%d-%d-%d-%d\n", command, job.txRunning.load(), job.jobClosing.load(),
            job.txFailed.load(), job.printerCancel.load());
        return WithdrawCommand(job, sequence);
      }
      // A job that must stop neither gets created nor started: the printer may refuse these
      // for ever (getting ready), and the job end that follows must not meet their exchange.
      if (command == kCmdJobCreate || command == kCmdJobStart)
        return WithdrawCommand(job, sequence);
    }
    // Read before the state: the thread stores its last outcome before it marks itself ended.
    const bool threadEnded = TransmitterEnded(job);
    const uint8_t state = job.cmdReplyState;
    // Only the outcome of this hand-over counts.
    const bool ours = job.cmdReplySequence == sequence;
    if (state == kCmdFailed && ours) {
      Log(job, "指令(%d)执行失败\n", command);
      job.cmdReplyState = kCmdIdle;
      return false;
    }
    if (state == kCmdAcknowledged && ours) {
      job.cmdReplyState = kCmdIdle;
      return true;
    }
    // The transmit thread has ended without an outcome: the command will never be sent.
    if (threadEnded) {
      Log(job, "Cmm(%d) Quit:%d-%d-%d-%d\n", command, job.txRunning.load(), job.jobClosing.load(),
          job.txFailed.load(), job.printerCancel.load());
      job.cmdReplyState = kCmdIdle;
      return false;
    }
    if (platform::TickMs() - noticeStart >= kNoticeMs) {
      Log(job, "Cmm%d reply Waitting...", command);
      noticeStart = platform::TickMs();
    }
    platform::SleepMs(kPollMs);
  }
}

}  // namespace velmora
