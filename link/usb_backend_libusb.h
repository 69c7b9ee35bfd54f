// The real printer through libusb-1.0.
//
// Every present USB device is listed as \\?\usb#vid_VVVV&pid_PPPP#BUS-PORTS#{...}, where BUS is
// the bus number and PORTS the port chain joined by dots ("3-1.4"; "3-0" for a root hub). Opening
// claims the first interface of the active configuration that has a bulk OUT and a bulk IN
// endpoint (a kernel driver bound to it is detached for the time it is claimed); pipe 0 is that
// OUT endpoint, pipe 2 that IN endpoint. Transfers are synchronous with a time-out; a time-out is
// a failed transfer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "link/usb_device.h"

namespace velmora {

struct LibusbContext;

class LibusbBackend final : public UsbBackend {
 public:
  // libusb starts at the first listing or open, so it sees the devices present by then.
  explicit LibusbBackend(unsigned timeoutMs = kUsbTransferTimeoutMs);
  ~LibusbBackend() override;

  bool ListInterfacePaths(std::vector<std::string>& paths) override;
  std::unique_ptr<UsbDevice> Open(const std::string& path) override;

 private:
  bool Start();

  unsigned timeoutMs_;
  std::shared_ptr<LibusbContext> context_;  // shared with the open devices
};

}  // namespace velmora
