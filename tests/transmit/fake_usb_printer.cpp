/*
 * Plays the printer's side of the USB link for tests, down to single packets. BulkWrite reads the
 * host's frames, joins them into messages, records these and passes those sent in short frames to
 * a responder. The responder answers through QueueReply, which cuts the reply into packets that
 * BulkRead hands out oldest first. One mutex guards the responder, the messages and the packets,
 * and it must be free while the responder runs, because QueueReply takes it again.
 */
#include "transmit/fake_usb_printer.h"

#include <algorithm>

#include "base/byte_order.h"
#include "link/usb_transport.h"

namespace velmora::test {

// Index counts 16-bit words, and a word that is not fully there reads as 0. In a 5-byte message
// word 2 would need byte 5, so it gives 0, and responders can read short commands without checking
// their length.
uint16_t HostMessage::Word(size_t index) const {
  return 2 * index + 1 < bytes.size() ? GetU16(bytes.data() + 2 * index) : 0;
}

// Takes a byte offset, unlike Word, and also gives 0 when the four bytes are not all there.
uint32_t HostMessage::U32(size_t offset) const {
  return offset + 3 < bytes.size() ? GetU32(bytes.data() + offset) : 0;
}

// Stores each word low byte first, so 0x1234 becomes 34 12.
std::vector<uint8_t> ReplyWords(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}

// The word count in the header is independent of the data given, so a test can build a packet
// whose header and contents disagree. Header fields not set here stay 0, and data beyond the
// packet's end is dropped.
std::vector<uint8_t> RawPacket(uint16_t position, uint16_t dataWords,
                               std::initializer_list<uint16_t> data) {
  std::vector<uint8_t> packet(kUsbPacketBytes, 0);
  PutU16(packet.data() + 16, position);
  PutU16(packet.data() + 22, dataWords);
  size_t at = kPacketDataOffset;
  for (uint16_t w : data) {
    if (at + 2 > packet.size()) break;
    PutU16(packet.data() + at, w);
    at += 2;
  }
  return packet;
}

// Without a call to SetResponder, each short-frame message gets CooperativePrinter's answer.
FakeUsbPrinter::FakeUsbPrinter() : responder_(CooperativePrinter{}) {}

void FakeUsbPrinter::SetResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

// Counts whole words, so an odd last byte is not sent. An empty message still makes one packet,
// marked as the only frame and holding 0 words.
void FakeUsbPrinter::QueueReply(const std::vector<uint8_t>& message) {
  const size_t words = message.size() / 2;
  const size_t frames =
      std::max<size_t>(1, (words + kPacketMaxDataWords - 1) / kPacketMaxDataWords);
  // Held for the whole loop so that the packets of one reply stay together in the queue.
  std::lock_guard lock(mutex_);
  for (size_t f = 0; f < frames; ++f) {
    const size_t first = f * kPacketMaxDataWords;
    const size_t n = std::min(kPacketMaxDataWords, words - first);
    uint16_t position = kFrameMiddle;
    if (frames == 1) {
      position = kFrameOnly;
    } else if (f == 0) {
      position = kFrameFirst;
    } else if (f + 1 == frames) {
      position = kFrameLast;
    }
    std::vector<uint8_t> packet(kUsbPacketBytes, 0);
    PutU16(packet.data() + 14, kKindShortFrames);
    PutU16(packet.data() + 16, position);
    // Frames are numbered from 0, while the field at 24 holds their total: the last of three
    // frames carries 2 and 3.
    PutU16(packet.data() + 20, static_cast<uint16_t>(f));
    PutU16(packet.data() + 22, static_cast<uint16_t>(n));
    PutU16(packet.data() + 24, static_cast<uint16_t>(frames));
    std::copy_n(message.data() + 2 * first, 2 * n, packet.data() + kPacketDataOffset);
    packets_.push_back(std::move(packet));
  }
}

// Queues the packet as it is, in the same queue as normal replies, so the order of the calls is
// the order of reading.
void FakeUsbPrinter::QueueRaw(const std::vector<uint8_t>& packet) {
  std::lock_guard lock(mutex_);
  packets_.push_back(packet);
}

std::vector<HostMessage> FakeUsbPrinter::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

// Works on the copy that Messages returns, so the mutex is not held during the loop. Messages that
// came in long frames are left out; Deliver gives those no answer either.
std::vector<uint16_t> FakeUsbPrinter::CommandKinds() const {
  std::vector<uint16_t> kinds;
  for (const HostMessage& m : Messages()) {
    if (!m.longFrames) kinds.push_back(m.Kind());
  }
  return kinds;
}

size_t FakeUsbPrinter::QueuedPackets() const {
  std::lock_guard lock(mutex_);
  return packets_.size();
}

bool FakeUsbPrinter::Present() const {
  ++presenceQueries_;
  return present_;
}

// Returns true when this frame completes a message. A first or only frame starts afresh and
// discards anything unfinished. The caller must hold the mutex, because assembling_ keeps its
// contents between transfers.
bool FakeUsbPrinter::TakeFrame(const uint8_t* frame, size_t dataWords, bool longFrames) {
  const uint16_t position = GetU16(frame + 16);
  if (position == kFrameFirst || position == kFrameOnly) {
    assembling_ = HostMessage{};
    assembling_.longFrames = longFrames;
  }
  const uint8_t* data = frame + kFrameHeaderWords * 2;
  assembling_.bytes.insert(assembling_.bytes.end(), data, data + 2 * dataWords);
  return position == kFrameLast || position == kFrameOnly;
}

bool FakeUsbPrinter::BulkWrite(uint32_t pipe, std::span<const uint8_t> data) {
  if (pipe != kPipeBulkOut || data.size() < kFrameHeaderWords * 2) return false;
  // A failure asked for by the test uses up one count and records nothing. Writes already refused
  // for their pipe or size do not use one up.
  if (failWrites_ > 0) {
    --failWrites_;
    return false;
  }
  std::vector<HostMessage> complete;
  {
    std::lock_guard lock(mutex_);
    const uint16_t kind = GetU16(data.data() + 14);
    if (kind == kKindShortFrames) {
      const uint32_t total =
          static_cast<uint32_t>(GetU16(data.data() + 26)) << 16 | GetU16(data.data() + 28);
      // On a first or only frame assembling_ still holds the previous message, so its size must
      // not count towards the new one.
      const size_t have =
          GetU16(data.data() + 16) == kFrameFirst || GetU16(data.data() + 16) == kFrameOnly
              ? 0
              : assembling_.bytes.size() / 2;
      // The length of a short frame follows from the message total: a full frame, or whatever is
      // still outstanding. The inner min keeps the unsigned subtraction from wrapping when more
      // words have arrived than the total names.
      const size_t n =
          std::min<size_t>(kShortFrameDataWords, total - std::min<size_t>(have, total));
      if (TakeFrame(data.data(), n, false)) complete.push_back(assembling_);
    } else if (kind == kKindLongFrames) {
      // One transfer can hold several long frames at fixed slot distances. The last slot may be
      // cut short, as long as its header and its data fit.
      for (size_t at = 0; at + kFrameHeaderWords * 2 <= data.size(); at += kLongSlotWords * 2) {
        const uint8_t* slot = data.data() + at;
        // The field holds the word count minus one, so 0 means one word.
        const size_t n = static_cast<size_t>(GetU16(slot + 22)) + 1;
        if (at + kFrameHeaderWords * 2 + 2 * n > data.size()) return false;
        if (TakeFrame(slot, n, true)) complete.push_back(assembling_);
      }
    } else {
      return false;
    }
    for (const HostMessage& m : complete) messages_.push_back(m);
  }
  // Runs after the block above has released the mutex; a responder calling QueueReply would
  // otherwise lock up. Its replies are queued before BulkWrite returns, so the host's next read
  // can find them.
  for (const HostMessage& m : complete) Deliver(m);
  return true;
}

// Calls a copy of the responder made under the lock, so SetResponder can replace it meanwhile. An
// empty responder gives a printer that does not answer.
void FakeUsbPrinter::Deliver(HostMessage message) {
  if (message.longFrames) return;
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    responder = responder_;
  }
  if (responder) responder(message, *this);
}

// Does not wait: an empty queue gives nullopt at once. A packet larger than maxBytes also gives
// nullopt and is already off the queue by then, so a second read gets the next packet.
std::optional<std::vector<uint8_t>> FakeUsbPrinter::BulkRead(uint32_t pipe, size_t maxBytes) {
  std::lock_guard lock(mutex_);
  if (pipe != kPipeBulkIn || packets_.empty()) return std::nullopt;
  std::vector<uint8_t> packet = std::move(packets_.front());
  packets_.pop_front();
  if (packet.size() > maxBytes) return std::nullopt;
  return packet;
}

void CooperativePrinter::operator()(const HostMessage& command, FakeUsbPrinter& printer) const {
  const uint16_t kind = command.Kind();
  switch (kind) {
    case 1: {  // parameter command: the reply names the code; a read carries a zero block
      std::vector<uint8_t> reply = ReplyWords({command.Word(2), 1, 0, 0});
      // Four words of reply followed by 252 zero bytes, 260 bytes in all.
      if (command.Word(2) == 8) reply.resize(8 + 252, 0);
      printer.QueueReply(reply);
      break;
    }
    case 12:  // buffer query: running, room at byte 8
      // The low word goes first here, while the swath reply below puts the high word first. A room
      // of 0x12000 is sent as 0x2000, 1, but 70000 printed lines, 0x11170, as 1, 0x1170.
      printer.QueueReply(ReplyWords(
          {12, 1, 4, 0, static_cast<uint16_t>(room), static_cast<uint16_t>(room >> 16)}));
      break;
    case 4:  // swath: running, printed lines in words 4 (high) and 5 (low)
      printer.QueueReply(ReplyWords({4, 1, 4, 0, static_cast<uint16_t>(printedLines >> 16),
                                     static_cast<uint16_t>(printedLines)}));
      break;
    case 7:
      printer.QueueReply(ReplyWords({7, 1, 3}));
      break;
    case 9:
      printer.QueueReply(ReplyWords({9, 1, 2}));
      break;
    case 10:
      printer.QueueReply(ReplyWords({10, 1, 4}));
      break;
    default:
      // Echoes the command's kind, so a command without a case of its own still gets an answer.
      printer.QueueReply(ReplyWords({kind, 1, 4}));
      break;
  }
}

}  // namespace velmora::test
