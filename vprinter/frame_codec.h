// The printer's side of the USB framing: takes the host's bulk transfers apart into messages and
// builds the 128-byte reply packets.
//
// Host to printer: every frame starts with a 16-word header (six sync words, 0xDC35, the kind,
// the position of the frame in its message, the message sequence, the frame index, a data-word
// field, the frame count, the message's total words high and low, and the sum of words 0..14).
// Short frames (kind 0x0BAA) are one 128-byte transfer each: 47 data words and word 63 the sum of
// words 0..62. Long frames (kind 0x85B5) sit in 8 KB slots, up to seven to a transfer: header, up
// to 4064 data words (word 11 holds their count minus one), 16 zero words; the transfer holding
// a message's last frame ends right behind that frame's data (its zero words are not sent) unless
// it holds seven frames.
//
// Printer to host: one message is cut into 128-byte packets of at most 48 data words; word 11
// holds the data words of the packet.
//
// Not thread-safe: the virtual printer calls it under its own lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "vprinter/protocol_violation.h"

namespace velmora::vprinter {

constexpr uint16_t kSyncWords[7] = {0xABCD, 0xEC38, 0xB92B, 0x7CAE, 0x9899, 0xC2F0, 0xDC35};
constexpr uint16_t kKindShort = 0x0BAA;
constexpr uint16_t kKindLong = 0x85B5;
constexpr uint16_t kPosOnly = 0xF008;
constexpr uint16_t kPosFirst = 0xF001;
constexpr uint16_t kPosMiddle = 0xF004;
constexpr uint16_t kPosLast = 0xF002;

constexpr size_t kHeaderWords = 16;
constexpr size_t kShortFrameBytes = 128;
constexpr size_t kShortDataWords = 47;
constexpr size_t kSlotBytes = 8192;
constexpr size_t kLongDataWords = 4064;
constexpr size_t kLongTrailWords = 16;
constexpr size_t kSlotsPerTransfer = 7;
constexpr size_t kFullLongTransferBytes = kSlotBytes * kSlotsPerTransfer;  // 57,344
constexpr size_t kReplyPacketBytes = 128;
constexpr size_t kReplyDataWords = 48;

// Messages larger than this are refused without being stored (the largest swath of a 2 m wide
// machine at 450 dpi is well below it).
constexpr size_t kMaxMessageBytes = 64u << 20;

using Packet = std::array<uint8_t, kReplyPacketBytes>;

// One complete message of the host.
struct ReceivedMessage {
  bool longFrames = false;
  uint16_t sequence = 0;
  std::vector<uint8_t> bytes;  // data words, little-endian
};

// Puts the host's transfers back together into messages.
class FrameAssembler {
 public:
  // Takes one bulk transfer. Complete messages go to `messages`, faults to `violations`. A
  // frame whose header is broken is dropped together with the message it belonged to.
  void Take(std::span<const uint8_t> transfer, std::vector<ReceivedMessage>& messages,
            std::vector<Violation>& violations);

  // Drops a half-received message (the link was broken and the host starts again).
  void Reset();

  bool Assembling() const { return assembling_; }

 private:
  struct Header {
    uint16_t w[kHeaderWords];
  };
  bool CheckHeader(const uint8_t* frame, uint16_t kind, Header& h, std::vector<Violation>& v);
  // Checks position, index, count and totals against the message being assembled; starts a new
  // one at index 0. Returns the data words this frame must carry, or -1 when it does not fit.
  long FitFrame(const Header& h, size_t capacity, std::vector<Violation>& v);
  void Append(const uint8_t* data, size_t words);
  void Finish(std::vector<ReceivedMessage>& messages);
  void TakeShort(std::span<const uint8_t> transfer, std::vector<ReceivedMessage>& messages,
                 std::vector<Violation>& violations);
  void TakeLong(std::span<const uint8_t> transfer, std::vector<ReceivedMessage>& messages,
                std::vector<Violation>& violations);

  bool assembling_ = false;
  bool longFrames_ = false;
  bool overflow_ = false;  // the message is too large to store; its data is not kept
  uint16_t sequence_ = 0;
  uint16_t frameCount_ = 0;
  uint16_t nextIndex_ = 0;
  uint32_t totalWords_ = 0;
  uint32_t wordsSoFar_ = 0;
  std::vector<uint8_t> data_;
};

// Cuts `message` (an odd last byte is padded with zero) into reply packets carrying
// `sequence`. A message of no bytes is one packet without data.
std::vector<Packet> BuildReplyPackets(std::span<const uint8_t> message, uint16_t sequence);

// Writes a frame header into `packet` (words 0..15) with its sum.
void WriteHeader(uint8_t* packet, uint16_t kind, uint16_t position, uint16_t sequence,
                 uint16_t index, uint16_t word11, uint16_t count, uint32_t totalWords);

}  // namespace velmora::vprinter
