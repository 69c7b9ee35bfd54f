// A backend wired straight to an object of the same process that plays the printer: the virtual
// printer, or a test's scripted peer. The same peer interface also drives the emulated USB device
// of the libusb tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/printer_usb_ids.h"
#include "link/usb_device.h"

namespace velmora {

// The printer side of a USB link. The calls come from the thread that drives the link (for the
// emulated USB device: umockdev's handler thread); a peer that serves several threads guards its
// own state.
class UsbPeer {
 public:
  virtual ~UsbPeer() = default;

  // True while the device is plugged in: it is listed and can be opened.
  virtual bool Present() const = 0;

  // Counts plug-ins: a new value each time the device is plugged in again. A device opened while
  // another value held is gone (like a pulled cable), so all its transfers fail.
  virtual uint32_t PlugGeneration() const { return 0; }

  // Product and vendor id the device reports; the printer's by default.
  virtual uint16_t VendorId() const { return kPrinterVendorId; }
  virtual uint16_t ProductId() const { return kPrinterProductId; }

  // One bulk transfer from the host on `pipe`; false fails it.
  virtual bool BulkWrite(uint32_t pipe, std::span<const uint8_t> data) = 0;

  // One bulk transfer to the host on `pipe` of at most `maxBytes`; nullopt fails it. A reply
  // longer than `maxBytes` is a failed transfer as well.
  virtual std::optional<std::vector<uint8_t>> BulkRead(uint32_t pipe, size_t maxBytes) = 0;

  // The host opened or closed the device (for peers that track sessions).
  virtual void Opened() {}
  virtual void Closed() {}
};

// Lists one interface path (the peer's ids, location "1-1") while the peer is present; opening it
// gives a device that forwards every transfer to the peer. The peer must outlive the backend and
// every device it opened.
class InProcessBackend final : public UsbBackend {
 public:
  explicit InProcessBackend(UsbPeer& peer) : peer_(peer) {}
  bool ListInterfacePaths(std::vector<std::string>& paths) override;
  std::unique_ptr<UsbDevice> Open(const std::string& path) override;

 private:
  UsbPeer& peer_;
};

}  // namespace velmora
