// A cable between the host and the virtual printer that a test can pull for good, flood with
// packets the host does not await, and watch: it calls a hook on the host's thread when the head
// data of a given swath goes out, and counts swath packets sent after the host noted the printer's
// cancel.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "link/inprocess_device.h"
#include "link/usb_transport.h"
#include "pipeline/print_job.h"

namespace velmora::e2e {

class StopTap final : public UsbPeer {
 public:
  // What the cable carries to the host instead of the printer's replies.
  enum class Flood : uint8_t {
    None,
    OtherKind,  // complete replies of a kind no exchange awaits
    AllZero,    // complete replies with kind and status 0
  };

  StopTap(UsbPeer& printer, const PrintJob& job) : printer_(printer), job_(job) {}

  // Pulls the cable; it stays out until Plug.
  void Pull() {
    pulled_ = true;
    generation_.fetch_add(1);
  }
  void Plug() { pulled_ = false; }
  void SetFlood(Flood flood) { flood_ = flood; }

  // Runs `hook` once, on the host's thread, just before the first long-frame transfer of swath
  // `swath` is handed to the printer. Set while no job runs.
  void OnSwathData(uint32_t swath, std::function<void()> hook) {
    dataSwath_ = swath;
    dataHook_ = std::move(hook);
    hookFired_ = false;
  }

  // Packets of the flood the host has read so far.
  uint32_t FloodReads() const { return floodReads_; }

  // Swath packets the host sent while it already knew the printer had cancelled the job.
  uint32_t SwathsAfterCancel() const { return swathsAfterCancel_; }

  void Reset() {
    Plug();
    flood_ = Flood::None;
    dataSwath_ = 0;
    dataHook_ = nullptr;
    swathsAfterCancel_ = 0;
    floodReads_ = 0;
    lastSwath_ = 0;
  }

  bool Present() const override { return !pulled_ && printer_.Present(); }
  uint32_t PlugGeneration() const override {
    return printer_.PlugGeneration() + generation_.load();
  }

  bool BulkWrite(uint32_t pipe, std::span<const uint8_t> data) override {
    if (pulled_) return false;
    Watch(data);
    if (flood_ != Flood::None) return true;  // swallowed: the printer is drowned out
    return printer_.BulkWrite(pipe, data);
  }

  std::optional<std::vector<uint8_t>> BulkRead(uint32_t pipe, size_t maxBytes) override {
    if (pulled_) return std::nullopt;
    if (flood_ != Flood::None) {
      floodReads_.fetch_add(1);
      return FloodPacket();
    }
    return printer_.BulkRead(pipe, maxBytes);
  }

  void Opened() override { printer_.Opened(); }
  void Closed() override { printer_.Closed(); }

 private:
  static uint16_t Word(std::span<const uint8_t> data, size_t word) {
    return static_cast<uint16_t>(data[2 * word] | data[2 * word + 1] << 8);
  }

  // Called on the host's sending thread only.
  void Watch(std::span<const uint8_t> data) {
    if (data.size() < 2 * kFrameHeaderWords + 64) return;
    const uint16_t kind = Word(data, 7);
    if (kind == kKindShortFrames && Word(data, kFrameHeaderWords) == 4) {
      lastSwath_ = static_cast<uint32_t>(Word(data, kFrameHeaderWords + 24)) |
                   static_cast<uint32_t>(Word(data, kFrameHeaderWords + 25)) << 16;
      if (job_.printerCancel.load() == 1) swathsAfterCancel_.fetch_add(1);
    } else if (kind == kKindLongFrames && dataHook_ && !hookFired_ && lastSwath_ == dataSwath_) {
      hookFired_ = true;
      dataHook_();
    }
  }

  std::vector<uint8_t> FloodPacket() const {
    std::vector<uint8_t> packet(kUsbPacketBytes, 0);
    auto put = [&](size_t word, uint16_t v) {
      packet[2 * word] = static_cast<uint8_t>(v);
      packet[2 * word + 1] = static_cast<uint8_t>(v >> 8);
    };
    put(8, kFrameOnly);
    put(11, 2);  // two data words
    if (flood_ == Flood::OtherKind) {
      put(kPacketDataOffset / 2, 0x63);  // kind 99: nothing awaits it
      put(kPacketDataOffset / 2 + 1, 1);
    }
    return packet;
  }

  UsbPeer& printer_;
  const PrintJob& job_;
  std::atomic<bool> pulled_{false};
  std::atomic<uint32_t> generation_{0};
  std::atomic<Flood> flood_{Flood::None};
  uint32_t dataSwath_ = 0;
  std::function<void()> dataHook_;
  bool hookFired_ = false;
  uint32_t lastSwath_ = 0;
  std::atomic<uint32_t> swathsAfterCancel_{0};
  std::atomic<uint32_t> floodReads_{0};
};

}  // namespace velmora::e2e
