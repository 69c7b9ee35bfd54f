// Interpreting the printer's replies on the transmit thread, and the pause/cancel state.
#include <cstdint>

#include "base/byte_order.h"
#include "link/log.h"
#include "link/reply_view.h"
#include "link/transmit.h"
#include "platform/clock.h"

namespace velmora {

namespace {

constexpr uint16_t kLiveBlockMark = 0x1122;
constexpr size_t kLiveBlockOffset = 14;
constexpr size_t kLiveBlockBytes = 70;
constexpr size_t kLiveBidirOffset = 33;  // parameter byte 41: bidirectional value by resolution
constexpr size_t kLiveStepOffset = 64;   // parameter byte 72: feed calibration value
constexpr size_t kParamReplyOffset = 8;
constexpr uint32_t kNotReadyWaitMs = 2000;
constexpr uint32_t kPauseWaitMs = 2000;

// 0 when the printer accepted the packet, else "repeat".
int StatusResult(const ReplyView& reply) {
  return reply.Word(1) == kReplyAccepted ? kReplyDone : kReplyRepeat;
}

// The job state a swath or pause reply reports. A reply too short to carry it notes nothing.
int StateSwitch(LinkJob& job, const ReplyView& reply) {
  // Word 1 alone decides the result; the state in word 2 only changes the job's flags, error code
  // and pace. A refused packet is therefore reported as a repeat even when the printer says the
  // job was cancelled.
  const int status = StatusResult(reply);
  if (!reply.HasWord(2)) return status;
  switch (reply.Word(2)) {
    case kStateIdle:
      // With the cancel already noted, later idle replies change nothing, so the operator does not
      // get a message box for each of them.
      if (job.printerCancel != 0) return status;
      if (job.hostCancel == 1) {
        Log(job, "Rip取消作业\r\n");
        // Idle confirms the host's cancel. The flags are set before SetError, which blocks this
        // thread until the operator closes the box, so other threads see the cancel at once.
        NoteJobState(job, 0, 1, 1);
        SetError(job, kErrorPcUserCancel);
      } else if (job.printerResumed == 1) {
        // The printer dropped a job it had been running: cancelled at the printer.
        Log(job, "Rx op取消作业\r\n");
        SetError(job, kErrorPrinterUserCancel);
      }
      return status;
    case kStateCancelled:
      NoteJobState(job, 0, 1, 1);
      Log(job, "Rx JOBS_CANCEL(%d)\n", job.printerCancel.load());
      return status;
    case kStatePaused:
      NoteJobState(job, 1, 0, 1);
      Log(job, "Rx JOBS_Pause, size:%d, %X-%X-%X\n", static_cast<int>(reply.Length()),
          reply.Word(5), reply.Word(6), reply.Word(7));
      platform::SleepMs(kPauseWaitMs);
      return status;
    case kStateRunning:
    case kStateRunning2:
      job.printerResumed = 1;
      NoteJobState(job, 0, 0, 1);
      return status;
    default:  // nothing to note
      return status;
  }
}

int HandleJobCreate(LinkJob& job, const ReplyView& reply) {
  if (reply.Word(1) == kReplyAccepted) {
    const size_t length = reply.Length();
    // A reply of 108 bytes gives a block of 100; one of 8 or fewer gives length 0, and the pointer
    // passed below must then not be read.
    const uint32_t blockLength =
        length > kParamReplyOffset ? static_cast<uint32_t>(length - kParamReplyOffset) : 0;
    if (!job.PrinterBlockReceived(reply.Data() + kParamReplyOffset, blockLength)) {
      return kReplyPrinterError;
    }
    return StatusResult(reply);
  }
  // A reply too short for word 3 reads as 0 and takes the same path as a printer reporting 0:
  // wait, then repeat, since word 1 was not the accepted value.
  const uint16_t readiness = reply.Word(3);
  Log(job, "Rx 打印机未进入工作状态: %d-%d \n", readiness & 15, readiness >> 4);
  if (readiness == 0) {
    platform::SleepMs(kNotReadyWaitMs);
    return StatusResult(reply);
  }
  // The mask drops the low four bits, so 0x50 to 0x5F all match; 0x57 is logged above as 7-5. A
  // value outside this test, such as 1 or 0x60, ends at once in a printer error.
  if ((readiness & ~0xF) == 0x50 || readiness == 3 || readiness == 4 || readiness == 6) {
    // The printer is getting ready: Job create is sent again.
    platform::SleepMs(kNotReadyWaitMs);
    return kReplyRepeat;
  }
  return kReplyPrinterError;
}

// Progress of the swath reply: lines printed, copies finished, lines of the current copy.
void NoteProgress(LinkJob& job, const ReplyView& reply) {
  if (!reply.HasWord(5)) return;
  const uint32_t printed = static_cast<uint32_t>(reply.Word(4)) << 16 | reply.Word(5);
  job.printedLines = printed;
  // Unless the job is seamless, a copy includes its gap. With 1000 image lines, a gap of 200 and
  // 2500 lines printed, a copy is 1200 lines: 2 copies are done and 100 lines of the third. The
  // sum is 64 bits wide so that it cannot wrap.
  const uint64_t copyLines = job.seamless == 1
                                 ? static_cast<uint64_t>(job.imageLines)
                                 : static_cast<uint64_t>(job.imageLines) + job.copyGapLines;
  uint64_t copies = 0;
  if (job.imageLines != 0 && copyLines != 0) copies = printed / copyLines;
  job.copiesPrinted = static_cast<uint16_t>(copies);
  job.printedLinesInCopy = static_cast<uint32_t>(printed - copies * copyLines);
  Log(job, "PrintedLineNo = %d, LastPrintedLineNo = %d", job.printedLines.load(),
      job.printedLinesInCopy.load());
}

int HandleStateQuery(LinkJob& job, const ReplyView& reply) {
  if (reply.HasWord(2)) {
    const uint16_t state = reply.Word(2);
    if (state == kStateIdle) {
      // Unlike in a swath reply, idle here counts as a cancel whatever the flags were, and returns
      // done without looking at word 1 or the live block.
      NoteJobState(job, 0, 1, 1);
      Log(job, "Rx sync idle(%d)", job.printerCancel.load());
      return kReplyDone;
    }
    if (state == kStateCancelled) {
      NoteJobState(job, 0, 1, 1);
      Log(job, "Rx sync CANCEL(%d)", job.printerCancel.load());
    } else if (PrinterJobRunning(state)) {
      job.printerResumed = 1;
      NoteJobState(job, 0, 0, 1);
      Log(job, "Rx sync RESUME");
    }
  }
  // The mark fills bytes 12 and 13, right before the block. The reply needs 84 bytes, 14 up to the
  // block and 70 in it, for the values to be taken over.
  if (reply.HasWord(6) && reply.Word(6) == kLiveBlockMark) {
    const size_t length = reply.Length();
    ApplyLiveParameters(job, reply.Data() + kLiveBlockOffset,
                        length > kLiveBlockOffset ? length - kLiveBlockOffset : 0);
  }
  return StatusResult(reply);
}

}  // namespace

int HandleReply(LinkJob& job, const uint8_t* replyData, size_t reportedLength, size_t capacity) {
  const ReplyView reply(replyData, reportedLength, capacity);
  // Read once, so the comparison and the switch use the same value even if another thread changes
  // the field. A reply with a different word 0 leaves the job untouched.
  const uint8_t awaited = job.awaitedReply;
  if (!reply.HasWord(0) || reply.Word(0) != awaited) return kReplyNotAwaited;
  switch (awaited) {
    case kCmdJobCreate:
      return HandleJobCreate(job, reply);
    case kCmdJobStart:
      // A job cancelled at the panel while Job start is refused would be asked to start for
      // ever: the refusal's job state tells of the cancel.
      if (reply.Word(1) != kReplyAccepted && reply.HasWord(2) && reply.Word(2) == kStateCancelled) {
        NoteJobState(job, 0, 1, 1);
        Log(job, "Rx JOBS_CANCEL(%d)\n", job.printerCancel.load());
      }
      return StatusResult(reply);
    case kCmdSwath:
      // Progress goes first because StateSwitch can sleep or wait on a message box, which would
      // hold back the counters.
      NoteProgress(job, reply);
      return StateSwitch(job, reply);
    case kCmdJobEnd:
      if (reply.Word(1) == kReplyAccepted) {
        Log(job, "Rx 作业结束\n");
        return kReplyDone;
      }
      return kReplyRepeat;
    case kCmdPause:
      return StateSwitch(job, reply);
    case kCmdResume:
      NoteJobState(job, 0, 0, 1);
      Log(job, "Rx job resume");
      return StatusResult(reply);
    case kCmdCancel:
      NoteJobState(job, 0, 1, 1);
      Log(job, "RxOP 取消作业\n");
      return StatusResult(reply);
    case kCmdStateQuery:
      return HandleStateQuery(job, reply);
    default:
      Log(job, "Rx 不可识别网络应答:%d\n", reply.Word(0));
      return StatusResult(reply);
  }
}

void NoteJobState(LinkJob& job, uint8_t pause, uint8_t cancel, uint8_t fromPrinter) {
  std::atomic<uint8_t>& pauseFlag = fromPrinter != 0 ? job.printerPause : job.hostPause;
  std::atomic<uint8_t>& cancelFlag = fromPrinter != 0 ? job.printerCancel : job.hostCancel;
  // A repeated report stops here, so it neither fills the log nor overwrites pauseRequest, which
  // the other side may have set since.
  if (pauseFlag == pause && cancelFlag == cancel) return;
  pauseFlag = pause;
  cancelFlag = cancel;
  Log(job, "CMM%d: Pause-%d, Cancel-%d\r\n", fromPrinter, pause, cancel);
  job.pauseRequest = pause;
  // The cancel request latches the first cancel value of either side.
  uint8_t expected = 0;
  // Once it holds 1, a later call with 0 finds a mismatch and cannot clear it.
  job.cancelRequest.compare_exchange_strong(expected, cancel);
}

void ApplyLiveParameters(LinkJob& job, const uint8_t* block, size_t length) {
  if (block == nullptr || length < kLiveBlockBytes) return;
  // Index 2 reads byte 35 of the block; an index above 36 would lie outside its 70 bytes and
  // leaves bidirOffset as it is.
  const size_t bidirAt = kLiveBidirOffset + job.xResIndex;
  if (bidirAt < kLiveBlockBytes) {
    const uint16_t v = block[bidirAt];
    if (v != job.bidirOffset) {
      Log(job, "Update fw PHAB_HoriV:%d->%d", job.bidirOffset, v);
      job.bidirOffset = v;
    }
  }
  const uint16_t step = GetU16(block + kLiveStepOffset);
  if (step != job.feedCalibration) {
    Log(job, "Update fw step:%d,%d", job.feedCalibration, step);
    job.feedCalibration = step;
    job.FeedCalibrationChanged();
  }
}

}  // namespace velmora
