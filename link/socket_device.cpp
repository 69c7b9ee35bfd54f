/*
 * Carries the link's bulk transfers over a stream socket to a peer process that plays the printer.
 * A parsed address tells the backend where to connect, and each opened device keeps one
 * connection. A transfer is a single exchange under one deadline: an 8-byte request with any data
 * to write, then an 8-byte reply with status and count, then any data read. No lock is taken, so
 * transfers on one device must not overlap. A failure inside an exchange closes the socket, and
 * later transfers return ENODEV until a new device is opened.
 */
#include "link/socket_device.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "base/byte_order.h"
#include "link/printer_usb_ids.h"

namespace velmora {

namespace {

constexpr std::string_view kUnixPrefix = "sim:unix:";
constexpr std::string_view kTcpPrefix = "sim:tcp:";
constexpr size_t kRequestBytes = 8;
constexpr size_t kReplyBytes = 8;

// Transfer time-outs run on the real steady clock on purpose: they bound socket I/O with a peer
// process. The program's virtual test clock races ahead whenever other threads sleep, so it
// cannot measure how long a peer takes to answer.
using Deadline = std::chrono::steady_clock::time_point;

Deadline DeadlineIn(unsigned ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// Waits until `fd` is ready for `events`; 0, or ETIMEDOUT / an errno value.
int WaitReady(int fd, short events, Deadline deadline) {
  for (;;) {
    // Recomputed on each pass, so an interrupted poll does not restart the time-out. The cast
    // rounds down: with under a millisecond left the result is 0 and the wait ends, and poll is
    // not given a negative time, which would mean waiting without limit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r > 0) return 0;  // ready, or an error/hang-up that the next call reports
    if (r == 0) return ETIMEDOUT;
    if (errno != EINTR) return errno;
  }
}

int SendAll(int fd, const uint8_t* header, size_t headerBytes, const uint8_t* data,
            size_t dataBytes, Deadline deadline) {
  iovec parts[2] = {{const_cast<uint8_t*>(header), headerBytes},
                    {const_cast<uint8_t*>(data), dataBytes}};
  int count = dataBytes > 0 ? 2 : 1;
  iovec* next = parts;
  while (count > 0) {
    msghdr message{};
    message.msg_iov = next;
    message.msg_iovlen = static_cast<size_t>(count);
    // MSG_NOSIGNAL turns a closed peer into an EPIPE result; otherwise SIGPIPE would by default
    // end the process.
    ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
      if (int e = WaitReady(fd, POLLOUT, deadline)) return e;
      continue;
    }
    size_t done = static_cast<size_t>(sent);
    // A send may stop anywhere. If 50 bytes go out of an 8-byte header and 100 data bytes, the
    // header is dropped, done falls to 42, and the next send starts at data byte 42 with 58 left.
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<uint8_t*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return 0;
}

// With bytes at 0 this returns without calling recv, whose 0 result would otherwise be taken for a
// closed connection.
int RecvAll(int fd, uint8_t* buffer, size_t bytes, Deadline deadline) {
  size_t got = 0;
  while (got < bytes) {
    ssize_t r = ::recv(fd, buffer + got, bytes - got, MSG_DONTWAIT);
    if (r == 0) return ENODEV;  // the peer closed the connection: the cable is pulled
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
      if (int e = WaitReady(fd, POLLIN, deadline)) return e;
      continue;
    }
    got += static_cast<size_t>(r);
  }
  return 0;
}

// Connects to the virtual printer; -1 when it does not accept.
int Connect(const SimAddress& address, unsigned timeoutMs) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int domain = AF_UNIX;
  if (address.family == SimAddress::Family::Unix) {
    auto* un = reinterpret_cast<sockaddr_un*>(&storage);
    un->sun_family = AF_UNIX;
    std::memcpy(un->sun_path, address.path.data(),
                address.path.size());  // length checked by the parser
    // The storage starts zeroed, so the NUL counted by the +1 already stands behind the copied
    // path.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.path.size() + 1);
  } else if (address.family == SimAddress::Family::Tcp4) {
    domain = AF_INET;
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(address.port);
    if (::inet_pton(AF_INET, address.host.c_str(), &in->sin_addr) != 1) return -1;
    length = sizeof(sockaddr_in);
  } else {
    domain = AF_INET6;
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(address.port);
    if (::inet_pton(AF_INET6, address.host.c_str(), &in6->sin6_addr) != 1) return -1;
    length = sizeof(sockaddr_in6);
  }
  int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    bool pending = errno == EINPROGRESS || errno == EAGAIN;
    int error = 0;
    socklen_t errorLength = sizeof error;
    // A writable socket only means the attempt has finished; SO_ERROR tells whether it succeeded
    // or, for instance, was refused.
    if (!pending || WaitReady(fd, POLLOUT, DeadlineIn(timeoutMs)) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0) {
      ::close(fd);
      return -1;
    }
  }
  if (domain != AF_UNIX) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

class SocketDevice final : public UsbDevice {
 public:
  SocketDevice(int fd, unsigned timeoutMs) : fd_(fd), timeoutMs_(timeoutMs) {}
  ~SocketDevice() override { Drop(); }

  int BulkWrite(uint32_t pipe, const uint8_t* data, size_t length) override {
    if (fd_ < 0) return ENODEV;
    // The header has one byte for the pipe and four for the length. Refusing larger values before
    // anything is sent keeps the connection usable.
    if (pipe > 0xFF || length > UINT32_MAX || (data == nullptr && length > 0)) return EINVAL;
    Deadline deadline = DeadlineIn(timeoutMs_);
    uint8_t request[kRequestBytes];
    BuildRequest(request, kSimOpWrite, pipe, static_cast<uint32_t>(length));
    if (int e = SendAll(fd_, request, sizeof request, data, length, deadline)) return Broken(e);
    uint8_t reply[kReplyBytes];
    if (int e = RecvAll(fd_, reply, sizeof reply, deadline)) return Broken(e);
    uint32_t status = GetU32(reply);
    // The full reply has been read, so an error status from the peer leaves the stream in step and
    // the connection open.
    if (status != 0) return static_cast<int>(status);
    return GetU32(reply + 4) == length ? 0 : EIO;  // a part-taken write has failed
  }

  int BulkRead(uint32_t pipe, uint8_t* buffer, size_t capacity, size_t& received) override {
    received = 0;
    if (fd_ < 0) return ENODEV;
    if (pipe > 0xFF || capacity > UINT32_MAX || (buffer == nullptr && capacity > 0)) return EINVAL;
    Deadline deadline = DeadlineIn(timeoutMs_);
    uint8_t request[kRequestBytes];
    BuildRequest(request, kSimOpRead, pipe, static_cast<uint32_t>(capacity));
    if (int e = SendAll(fd_, request, sizeof request, nullptr, 0, deadline)) return Broken(e);
    uint8_t reply[kReplyBytes];
    if (int e = RecvAll(fd_, reply, sizeof reply, deadline)) return Broken(e);
    uint32_t status = GetU32(reply);
    uint32_t n = GetU32(reply + 4);
    // More than asked for cannot be placed, and the stream cannot be trusted after it.
    if (n > capacity) return Broken(EOVERFLOW);
    // The data is read before the status is judged: bytes sent along with an error would otherwise
    // be taken for the next reply. On such an error received stays 0, though the buffer may have
    // been written.
    if (int e = RecvAll(fd_, buffer, n, deadline)) return Broken(e);
    if (status != 0) return static_cast<int>(status);
    received = n;
    return 0;
  }

 private:
  static void BuildRequest(uint8_t* request, uint8_t op, uint32_t pipe, uint32_t length) {
    request[0] = op;
    request[1] = static_cast<uint8_t>(pipe);
    request[2] = 0;
    request[3] = 0;
    PutU32(request + 4, length);
  }

  // A broken or stalled stream is out of step for good: the device is gone from now on.
  int Broken(int error) {
    Drop();
    return error;
  }

  void Drop() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the socket closed, so that a second call, as from the destructor after Broken, does
    // not close a number since given to another descriptor.
    fd_ = -1;
  }

  int fd_;
  unsigned timeoutMs_;
};

}  // namespace

std::optional<SimAddress> ParseSimAddress(std::string_view text, std::string* why) {
  auto fail = [why](const char* reason) -> std::optional<SimAddress> {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  SimAddress address;
  if (text.starts_with(kUnixPrefix)) {
    address.family = SimAddress::Family::Unix;
    address.path = std::string(text.substr(kUnixPrefix.size()));
    if (address.path.empty()) return fail("sim:unix needs a socket path");
    // The array must also hold the closing NUL, so a path as long as the array is refused.
    if (address.path.size() >= sizeof(sockaddr_un::sun_path)) return fail("socket path too long");
    if (address.path.find('\0') != std::string::npos) return fail("socket path holds a NUL");
    return address;
  }
  if (!text.starts_with(kTcpPrefix))
    return fail("device must be usb, sim:unix:PATH or sim:tcp:127.0.0.1:PORT");
  std::string_view rest = text.substr(kTcpPrefix.size());
  // The last colon splits host from port, because an IPv6 host contains colons itself; the square
  // brackets around it are optional.
  size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) return fail("sim:tcp needs HOST:PORT");
  std::string_view host = rest.substr(0, colon);
  std::string_view port = rest.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  unsigned value = 0;
  // from_chars stops at the first character that is no digit, so "80x" parses as 80 and only the
  // end check refuses it. 0 and 65536 fail the range test.
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 ||
      value > 0xFFFF) {
    return fail("sim:tcp needs a port 1..65535");
  }
  address.port = static_cast<uint16_t>(value);
  address.host = std::string(host);
  in_addr v4{};
  in6_addr v6{};
  // inet_pton takes numeric addresses only, so a host name is refused without a lookup. v4 and v6
  // serve the check alone; Connect converts the text again.
  if (::inet_pton(AF_INET, address.host.c_str(), &v4) == 1) {
    if ((ntohl(v4.s_addr) >> 24) != 127) return fail("sim:tcp accepts loopback addresses only");
    address.family = SimAddress::Family::Tcp4;
    return address;
  }
  if (::inet_pton(AF_INET6, address.host.c_str(), &v6) == 1) {
    if (!IN6_IS_ADDR_LOOPBACK(&v6)) return fail("sim:tcp accepts loopback addresses only");
    address.family = SimAddress::Family::Tcp6;
    return address;
  }
  return fail("sim:tcp needs a numeric loopback address");
}

std::string SocketBackend::InterfacePath() {
  return UsbInterfacePath(kPrinterVendorId, kPrinterProductId, "sim-1");
}

// Finds the printer by a trial connection that is closed without a request. No answer gives an
// empty list and still true, so the caller has to look at the list.
bool SocketBackend::ListInterfacePaths(std::vector<std::string>& paths) {
  paths.clear();
  int fd = Connect(address_, timeoutMs_);
  if (fd >= 0) {
    ::close(fd);
    paths.push_back(InterfacePath());
  }
  return true;
}

// Makes a connection of its own rather than reusing the trial one. nullptr stands for both an
// unknown path and a peer that does not accept.
std::unique_ptr<UsbDevice> SocketBackend::Open(const std::string& path) {
  if (path != InterfacePath()) return nullptr;
  int fd = Connect(address_, timeoutMs_);
  if (fd < 0) return nullptr;
  return std::make_unique<SocketDevice>(fd, timeoutMs_);
}

}  // namespace velmora
