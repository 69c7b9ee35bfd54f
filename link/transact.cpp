// One exchange of the transmit thread, and the wait for buffer room in the printer.
#include "base/byte_order.h"
#include "link/log.h"
#include "link/reply_view.h"
#include "link/transmit.h"
#include "link/usb_transport.h"
#include "platform/clock.h"

namespace velmora {

namespace {

// The transmit thread's reply buffer.
uint8_t gRxBuffer[kRxBufferBytes];

constexpr uint32_t kBufferPollMs = 500;
constexpr uint32_t kBufferNoticeMs = 5000;
constexpr uint32_t kCommandRepeatMs = 500;

// Packet fields used in the log: the swath number and the advance of a swath packet.
constexpr size_t kPacketSwathNumber = 48;
constexpr size_t kPacketAdvanceSteps = 56;

void LogPacket(LinkJob& job, const uint8_t* packet, uint32_t dataLength, uint32_t tries) {
  const uint16_t kind = GetU16(packet);
  if (dataLength > 0) {
    Log(job, "Tx Swath%d(%d) size:%d", GetU32(packet + kPacketSwathNumber), tries, dataLength);
  } else if (kind == kCmdSwath) {
    Log(job, "Tx empty Swath%d(%d)  steps:%d", GetU32(packet + kPacketSwathNumber), tries,
        GetU32(packet + kPacketAdvanceSteps));
  } else {
    Log(job, "Tx Cmm %d-%X(%d)", kind, job.awaitedReply.load(), tries);
  }
}

enum class Attempt { Done, Failed, Repeat, Broken };

// Reads replies until the awaited one and turns its outcome into what the exchange does next.
Attempt ReadReplies(LinkJob& job, UsbHandle* handle, const uint8_t* packet, uint32_t dataLength,
                    uint32_t started, bool& result) {
  const bool swathPacket = GetU16(packet) == kCmdSwath;
  for (;;) {
    uint32_t received = 0;
    if (!ReceiveMessage(handle, gRxBuffer, sizeof gRxBuffer, received)) {
      Log(job, "Rec fail!\n");
      return Attempt::Broken;
    }
    switch (HandleReply(job, gRxBuffer, received, sizeof gRxBuffer)) {
      case kReplyDone:
        if (dataLength > 0) {
          Log(job, "Swath%03d sended:%d,Lines:%d", GetU32(packet + kPacketSwathNumber),
              platform::TickMs() - started, job.printedLines.load());
        }
        result = true;
        return Attempt::Done;
      case kReplyPrinterError:
        Log(job, "FW错误 REPLY FAIL\n");
        result = false;
        return Attempt::Failed;
      case kReplyRepeat:
        if (swathPacket) {
          if (job.hostCancel == 1) {
            Log(job, "Sending swath, but rip cancel job");
            result = true;
            return Attempt::Done;
          }
          WaitPrinterBuffer(job, dataLength);
        } else {
          WaitUnlessStopped(job, kCommandRepeatMs);
        }
        return Attempt::Repeat;
      case kReplyNotAwaited:
        continue;
      default:
        result = false;
        return Attempt::Failed;
    }
  }
}

}  // namespace

bool Transact(LinkJob& job, const uint8_t* packet, size_t packetLength, const uint8_t* data,
              uint32_t dataLength, uint32_t handOver) {
  if (dataLength > 0) WaitPrinterBuffer(job, dataLength);
  uint32_t tries = 0;
  int reconnects = 0;
  for (;;) {
    if (JobMustStop(job) && dataLength > 0) {
      Log(job, "Tx swathing... bur quit!");
      return true;
    }
    // The link is being stopped, or the job thread gave the command up: the exchange is
    // abandoned, not repeated.
    if (LinkStopRequested(job)) return false;
    if (handOver != 0 && job.cmdWithdrawn == handOver) return false;
    const uint32_t started = platform::TickMs();
    LogPacket(job, packet, dataLength, tries);
    UsbHandle* handle = job.hDevice.load();
    Attempt attempt = Attempt::Broken;
    bool result = false;
    if (handle == nullptr || !SendMessage(handle, packet, packetLength, FrameKind::Short)) {
      Log(job, "send(CMM) fail!\n");
    } else if (dataLength > 0 && !SendMessage(handle, data, dataLength, FrameKind::Long)) {
      Log(job, "send(DATA) fail!\n");
    } else {
      attempt = ReadReplies(job, handle, packet, dataLength, started, result);
    }
    switch (attempt) {
      case Attempt::Done:
      case Attempt::Failed:
        return result;
      case Attempt::Repeat:
        ++tries;
        continue;
      case Attempt::Broken:
        break;
    }
    if (LinkStopRequested(job)) return false;
    ++reconnects;
    if (!Reconnect(job)) {
      // A link stop, or the operator's Stop while the printer was away: the job ends as
      // cancelled, not as a lost link.
      if (LinkStopRequested(job) || job.hostCancel == 1) return false;
      Log(job, "重新连接失败!\n");
      SetError(job, kErrorCantLink);
      return false;
    }
    Log(job, "连接%d成功!\n", reconnects);
  }
}

void WaitPrinterBuffer(LinkJob& job, uint32_t dataBytes) {
  uint8_t packet[kCommandPacketBytes] = {};
  PutU16(packet, kCmdBufferQuery);
  PutU32(packet + 8, dataBytes);
  if (JobMustStop(job)) return;
  uint32_t noticeStart = platform::TickMs();
  for (;;) {
    UsbHandle* handle = job.hDevice.load();
    uint32_t received = 0;
    if (handle == nullptr || !SendMessage(handle, packet, sizeof packet, FrameKind::Short)) return;
    if (!ReceiveMessage(handle, gRxBuffer, sizeof gRxBuffer, received)) return;
    const ReplyView reply(gRxBuffer, received, sizeof gRxBuffer);
    if (reply.HasWord(2)) {
      const uint16_t state = reply.Word(2);
      if (state == kStateCancelled) {
        NoteJobState(job, 1, 1, 1);
        return;
      }
      if (state == kStatePaused) NoteJobState(job, 1, 0, 1);
      if (PrinterJobRunning(state)) NoteJobState(job, 0, 0, 1);
    }
    // A reply without the room field counts as no room.
    if (reply.Has(8, 4) && reply.U32At(8) >= dataBytes / 2) return;
    if (!WaitUnlessStopped(job, kBufferPollMs)) return;
    if (platform::TickMs() - noticeStart >= kBufferNoticeMs) {
      Log(job, "Fw buffer wait 5s...");
      noticeStart = platform::TickMs();
    }
    if (JobMustStop(job)) return;
  }
}

}  // namespace velmora
