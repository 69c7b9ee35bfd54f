// The direct request/reply calls: parameter commands, waveform commands and the link check.
#include "link/command_packet.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "link/reply_view.h"
#include "link/usb_transport.h"

namespace velmora {

uint16_t CommandPacket::Kind() const {
  return GetU16(bytes);
}
void CommandPacket::SetU16(size_t offset, uint16_t value) {
  PutU16(bytes + offset, value);
}
void CommandPacket::SetU32(size_t offset, uint32_t value) {
  PutU32(bytes + offset, value);
}
uint16_t CommandPacket::U16(size_t offset) const {
  return GetU16(bytes + offset);
}
uint32_t CommandPacket::U32(size_t offset) const {
  return GetU32(bytes + offset);
}

namespace {

// The reply buffer of the direct calls; they run on one thread at a time (the one that owns the
// device while no transmit thread runs).
uint8_t gDirectReply[kDirectReplyBytes];

// Sends `packet` and reads replies until one whose word 0 is `awaited`. Opens the device when it
// is closed and closes it after a failed send or receive. On success `reply` views the reply.
bool ExchangeDirect(LinkJob& job, const CommandPacket& packet, uint16_t awaited, ReplyView& reply) {
  if (job.hDevice.load() == nullptr) {
    SetUsbIds(job);
    if (!OpenPrinterDevice(job)) return false;
  }
  UsbHandle* handle = job.hDevice.load();
  if (!SendMessage(handle, packet.bytes, kCommandPacketBytes, FrameKind::Short)) {
    ClosePrinterDevice(job);
    return false;
  }
  for (;;) {
    uint32_t received = 0;
    if (!ReceiveMessage(handle, gDirectReply, sizeof gDirectReply, received)) {
      ClosePrinterDevice(job);
      return false;
    }
    reply = ReplyView(gDirectReply, received, sizeof gDirectReply);
    // Replies to other commands (and empty or unreadable messages) are dropped.
    if (reply.HasWord(0) && reply.Word(0) == awaited) return true;
  }
}

// Status check and reply-data copy shared by the two direct calls. A reply that does not hold
// the data asked for is refused rather than filled from whatever the buffer held before.
bool AcceptReply(const ReplyView& reply, size_t dataOffset, uint8_t* dst, size_t length) {
  if (reply.Word(1) != kReplyAccepted) return false;
  if (length == 0) return true;
  if (dst == nullptr) return false;
  return reply.CopyOut(dataOffset, dst, length);
}

}  // namespace

bool SendParamCommand(LinkJob& job, uint8_t code, uint8_t* payload, uint8_t* reply,
                      size_t replyLength) {
  CommandPacket packet;
  packet.SetU16(0, kCmdParameter);
  if (payload != nullptr) {
    PutU16(payload, code);
    std::memcpy(packet.bytes + 4, payload, kParamPayloadBytes);
  } else {
    packet.SetU16(4, code);
  }
  ReplyView answer(gDirectReply, 0, sizeof gDirectReply);
  if (!ExchangeDirect(job, packet, code, answer)) return false;
  return AcceptReply(answer, 8, reply, replyLength);
}

bool SendWaveCommand(LinkJob& job, uint8_t subCommand, const uint8_t* data, uint8_t length,
                     uint8_t* reply, size_t replyLength) {
  CommandPacket packet;
  packet.SetU16(0, kCmdWave);
  packet.SetU16(2, subCommand);
  const size_t n = std::min<size_t>(length, kWaveDataBytes);
  if (data != nullptr && n > 0) std::memcpy(packet.bytes + 4, data, n);
  ReplyView answer(gDirectReply, 0, sizeof gDirectReply);
  if (!ExchangeDirect(job, packet, kCmdWave, answer)) return false;
  return AcceptReply(answer, 4, reply, replyLength);
}

bool LinkCheck(UsbHandle* handle) {
  if (handle == nullptr) return false;
  CommandPacket packet;
  packet.SetU16(0, kCmdStateQuery);
  if (!SendMessage(handle, packet.bytes, kCommandPacketBytes, FrameKind::Short)) return false;
  for (;;) {
    uint32_t received = 0;
    if (!ReceiveMessage(handle, gDirectReply, sizeof gDirectReply, received)) return false;
    const ReplyView reply(gDirectReply, received, sizeof gDirectReply);
    if (reply.Word(0) != 0 || reply.Word(1) != 0) return true;
  }
}

bool UsbParamChannel::SendParamCommand(uint8_t code, uint8_t payload[kParamPayloadBytes],
                                       uint8_t* reply, size_t replyLength) {
  return velmora::SendParamCommand(job_, code, payload, reply, replyLength);
}

}  // namespace velmora
