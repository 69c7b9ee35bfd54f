// A printer behind a cable that a test can pull and plug in again: while pulled, the printer is
// absent and every transfer fails. Any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/inprocess_device.h"

namespace velmora::testing {

class SwitchablePeer final : public UsbPeer {
 public:
  explicit SwitchablePeer(UsbPeer& inner) : inner_(inner) {}
  void SetPresent(bool present) { present_ = present; }
  bool Present() const override { return present_ && inner_.Present(); }
  uint32_t PlugGeneration() const override { return inner_.PlugGeneration(); }
  bool BulkWrite(uint32_t pipe, std::span<const uint8_t> data) override {
    return present_ && inner_.BulkWrite(pipe, data);
  }
  std::optional<std::vector<uint8_t>> BulkRead(uint32_t pipe, size_t maxBytes) override {
    if (!present_) return std::nullopt;
    return inner_.BulkRead(pipe, maxBytes);
  }
  void Opened() override { inner_.Opened(); }
  void Closed() override { inner_.Closed(); }

 private:
  UsbPeer& inner_;
  std::atomic<bool> present_{true};
};

}  // namespace velmora::testing
