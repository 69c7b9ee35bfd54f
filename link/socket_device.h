// The virtual printer reached over a stream socket (Unix or loopback TCP). The wire format of the
// requests and replies is described in docs/sim-protocol.md.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/usb_device.h"

namespace velmora {

// Where the virtual printer listens.
struct SimAddress {
  enum class Family { Unix, Tcp4, Tcp6 } family = Family::Unix;
  std::string path;   // Unix socket path
  std::string host;   // loopback address text (Tcp4, Tcp6)
  uint16_t port = 0;  // TCP port
};

// Parses "sim:unix:PATH" or "sim:tcp:HOST:PORT" (HOST a loopback address: 127.x.x.x or ::1).
// nullopt and a reason in `why` for anything else.
std::optional<SimAddress> ParseSimAddress(std::string_view text, std::string* why = nullptr);

// Operation codes of a request.
constexpr uint8_t kSimOpWrite = 1;
constexpr uint8_t kSimOpRead = 2;

// Lists one interface path (vid_1201, pid_4852) while the socket accepts a connection; the
// listing connects and closes again at once without a request. Each opened device is one
// connection; a connection that breaks or times out makes the device behave like a pulled cable.
class SocketBackend final : public UsbBackend {
 public:
  explicit SocketBackend(SimAddress address, unsigned timeoutMs = kUsbTransferTimeoutMs)
      : address_(std::move(address)), timeoutMs_(timeoutMs) {}
  bool ListInterfacePaths(std::vector<std::string>& paths) override;
  std::unique_ptr<UsbDevice> Open(const std::string& path) override;

  // The one interface path this backend lists.
  static std::string InterfacePath();

 private:
  SimAddress address_;
  unsigned timeoutMs_;
};

}  // namespace velmora
