// A small scripted printer on the far side of the in-process USB backend.
//
// It takes the host's transfers apart into messages (short frames: command packets; long frames:
// swath data), records every complete message, and answers each command packet through a
// responder that queues reply messages; the host's bulk reads take the queued replies packet by
// packet. A read with nothing queued fails, like a printer that does not answer. Tests can also
// queue raw 128-byte packets, fail writes, and unplug the device.
//
// Every member may be called from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "link/inprocess_device.h"

namespace velmora::test {

struct HostMessage {
  bool longFrames = false;
  std::vector<uint8_t> bytes;

  uint16_t Word(size_t index) const;
  uint32_t U32(size_t offset) const;
  uint16_t Kind() const { return Word(0); }
};

// Builds a reply message from words (little-endian), optionally followed by raw bytes.
std::vector<uint8_t> ReplyWords(std::initializer_list<uint16_t> words);
// Builds a 128-byte packet header with `position` and `dataWords` in words 8 and 11.
std::vector<uint8_t> RawPacket(uint16_t position, uint16_t dataWords,
                               std::initializer_list<uint16_t> data = {});

class FakeUsbPrinter final : public UsbPeer {
 public:
  // Answers one command packet; it may queue any number of replies (or none).
  using Responder = std::function<void(const HostMessage& command, FakeUsbPrinter& printer)>;

  FakeUsbPrinter();

  void SetResponder(Responder responder);
  // Queues a reply message, cut into 128-byte packets of at most 48 data words.
  void QueueReply(const std::vector<uint8_t>& message);
  void QueueRaw(const std::vector<uint8_t>& packet);

  void SetPresent(bool present) { present_ = present; }
  // Makes the next `count` bulk writes fail.
  void FailWrites(int count) { failWrites_ = count; }

  std::vector<HostMessage> Messages() const;
  // The kinds (word 0) of the command packets received, in order.
  std::vector<uint16_t> CommandKinds() const;
  size_t QueuedPackets() const;
  int OpenCount() const { return opened_; }
  int PresenceQueries() const { return presenceQueries_; }

  // UsbPeer
  bool Present() const override;
  bool BulkWrite(uint32_t pipe, std::span<const uint8_t> data) override;
  std::optional<std::vector<uint8_t>> BulkRead(uint32_t pipe, size_t maxBytes) override;
  void Opened() override { ++opened_; }

 private:
  // Adds one frame's data to the message being assembled; true when the message is complete.
  bool TakeFrame(const uint8_t* frame, size_t dataWords, bool longFrames);
  void Deliver(HostMessage message);

  mutable std::mutex mutex_;
  Responder responder_;
  std::deque<std::vector<uint8_t>> packets_;
  std::vector<HostMessage> messages_;
  HostMessage assembling_;
  std::atomic<bool> present_{true};
  std::atomic<int> failWrites_{0};
  std::atomic<int> opened_{0};
  mutable std::atomic<int> presenceQueries_{0};
};

// The answers of a printer that accepts everything: buffer queries get `room` bytes of room,
// swaths report `printedLines` and a running job, pause is answered "paused", cancel
// "cancelled", and every other command "accepted".
struct CooperativePrinter {
  uint32_t room = 0xFFFFFFFF;
  uint32_t printedLines = 0;
  void operator()(const HostMessage& command, FakeUsbPrinter& printer) const;
};

}  // namespace velmora::test
