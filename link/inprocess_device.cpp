/*
 * Stands in for a USB link inside one process: the backend offers the peer as a single path, and a
 * device opened through it hands bulk transfers straight to that peer. Opening notes the peer's
 * plug generation, and each transfer checks it first, so a handle from before a replug fails.
 * Transfers return 0 or an errno value.
 */
#include "link/inprocess_device.h"

#include <cerrno>
#include <cstring>

namespace velmora {

namespace {

constexpr std::string_view kInProcessLocation = "1-1";

// Forwards transfers to the peer while the peer is still plugged in as it was at open.
class InProcessDevice final : public UsbDevice {
 public:
  InProcessDevice(UsbPeer& peer, uint32_t generation) : peer_(peer), generation_(generation) {
    peer_.Opened();
  }
  ~InProcessDevice() override { peer_.Closed(); }

  int BulkWrite(uint32_t pipe, const uint8_t* data, size_t length) override {
    if (!Plugged()) return ENODEV;
    if (data == nullptr && length > 0) return EINVAL;
    return peer_.BulkWrite(pipe, std::span<const uint8_t>(data, length)) ? 0 : EIO;
  }

  int BulkRead(uint32_t pipe, uint8_t* buffer, size_t capacity, size_t& received) override {
    received = 0;
    if (!Plugged()) return ENODEV;
    std::optional<std::vector<uint8_t>> reply = peer_.BulkRead(pipe, capacity);
    if (!reply) return EIO;
    // Checked before the copy, as the buffer holds only capacity bytes; received is still 0 here.
    if (reply->size() > capacity) return EOVERFLOW;
    if (!reply->empty()) std::memcpy(buffer, reply->data(), reply->size());
    received = reply->size();
    return 0;
  }

 private:
  bool Plugged() const {
    if (gone_) return false;
    // After a quick replug Present() is true again, so only the generation tells: opened at 1 and
    // now 2 means gone.
    if (!peer_.Present() || peer_.PlugGeneration() != generation_) gone_ = true;
    return !gone_;
  }

  UsbPeer& peer_;
  const uint32_t generation_;
  mutable bool gone_ = false;  // once unplugged, the handle stays dead
};

}  // namespace

bool InProcessBackend::ListInterfacePaths(std::vector<std::string>& paths) {
  paths.clear();
  if (peer_.Present())
    paths.push_back(UsbInterfacePath(peer_.VendorId(), peer_.ProductId(), kInProcessLocation));
  return true;
}

std::unique_ptr<UsbDevice> InProcessBackend::Open(const std::string& path) {
  if (!peer_.Present()) return nullptr;
  // The path is rebuilt from the peer's current ids, so one listed under other ids no longer
  // opens.
  if (path != UsbInterfacePath(peer_.VendorId(), peer_.ProductId(), kInProcessLocation))
    return nullptr;
  return std::make_unique<InProcessDevice>(peer_, peer_.PlugGeneration());
}

}  // namespace velmora
