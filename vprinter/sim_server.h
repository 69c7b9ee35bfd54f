// Serves the virtual printer on a stream socket in the request/reply format of
// docs/sim-protocol.md: each request is one bulk transfer (8-byte header: op, pipe, length; the
// data of a write behind it), each gets one reply (status, byte count, the data of a read).
//
// One connection at a time. A connection that ends before its first request is the host looking
// for the device and means nothing. The first request opens a device session; while the cable is
// pulled the connection is closed instead, which counts as one attempt to reopen. Once the cable
// is pulled during a session, the connection is closed after the reply in progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "vprinter/virtual_printer.h"

namespace velmora::vprinter {

// The largest write request taken; a longer one breaks the connection.
constexpr uint32_t kMaxRequestBytes = 1u << 20;

class SimServer {
 public:
  explicit SimServer(VirtualPrinter& printer);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Starts listening on "unix:PATH" or "tcp:HOST:PORT" (HOST a numeric loopback address; PORT 0
  // picks a free one). False with a reason for another address or when it cannot listen. Call
  // once, before Run.
  bool Listen(std::string_view address, std::string* why);

  // The address as listened on, with the port chosen ("unix:/tmp/p.sock", "tcp:127.0.0.1:40123").
  std::string Address() const { return address_; }

  // Serves connections until Stop. The thread that listened.
  void Run();

  // Makes Run return soon. Any thread, also a signal handler.
  void Stop();

 private:
  void Serve(int fd);

  VirtualPrinter& printer_;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::atomic<bool> stop_{false};
  std::string address_;
  std::string unixPath_;  // removed again when the server ends
};

}  // namespace velmora::vprinter
