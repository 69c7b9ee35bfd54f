/*
 * Puts the printer behind one stream socket: Listen binds the address, Run accepts connections one
 * after another on its own thread, and Serve turns each request into a bulk write or read and
 * sends back the result. Waits for a client or its bytes go through WaitReadable, which watches
 * the socket together with a wake pipe and the stop flag, so Stop can end them from elsewhere.
 * Listen has to succeed first, since Run returns at once without a listening descriptor. Serve
 * runs inside the accept loop, so a second client waits in the backlog until the first is
 * finished.
 */
#include "vprinter/sim_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "link/socket_device.h"
#include "vprinter/frame_codec.h"

namespace velmora::vprinter {

namespace {

// Bounds one wait, so the stop flag is looked at again even when no wake pipe could be made.
constexpr int kPollMs = 200;
constexpr uint32_t kTransferFailed = EIO;

}  // namespace

SimServer::SimServer(VirtualPrinter& printer) : printer_(printer) {
  // Non-blocking, so the write in Stop cannot hang on a full pipe. Without a pipe both ends are -1
  // and the waits rely on their timeout.
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
}

SimServer::~SimServer() {
  if (listenFd_ >= 0) ::close(listenFd_);
  // Set only after bind and listen have succeeded, so a path this server did not bind is left in
  // place.
  if (!unixPath_.empty()) ::unlink(unixPath_.c_str());
  for (int fd : wakePipe_) {
    if (fd >= 0) ::close(fd);
  }
}

bool SimServer::Listen(std::string_view address, std::string* why) {
  // The same address rules as the program's sim: device address, loopback only; port 0 (any free
  // port) is checked as port 1 and then asked for.
  std::string device = "sim:" + std::string(address);
  const bool anyPort = device.starts_with("sim:tcp:") && device.ends_with(":0");
  if (anyPort) device.back() = '1';
  std::optional<SimAddress> parsed = ParseSimAddress(device, why);
  if (!parsed) return false;
  if (anyPort) parsed->port = 0;
  // Builds the text from errno before close can change it, and puts listenFd_ back to -1 so that
  // neither Run nor the destructor uses the closed descriptor.
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason + ": " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  };
  sockaddr_storage storage{};
  socklen_t length = 0;
  int domain = AF_UNIX;
  if (parsed->family == SimAddress::Family::Unix) {
    auto* un = reinterpret_cast<sockaddr_un*>(&storage);
    un->sun_family = AF_UNIX;
    std::memcpy(un->sun_path, parsed->path.data(),
                parsed->path.size());  // length checked by the parser
    // The extra byte is the terminating zero, which the zeroed storage supplies: on Linux
    // "/tmp/p.sock" gives 2 + 11 + 1 = 14.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + parsed->path.size() + 1);
    struct stat st {};
    // Only a socket is removed. A regular file or a symbolic link at the path stays, and bind then
    // fails.
    if (::lstat(parsed->path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
      ::unlink(parsed->path.c_str());  // stale
  } else if (parsed->family == SimAddress::Family::Tcp4) {
    domain = AF_INET;
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(parsed->port);
    ::inet_pton(AF_INET, parsed->host.c_str(), &in->sin_addr);
    length = sizeof(sockaddr_in);
  } else {
    domain = AF_INET6;
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(parsed->port);
    ::inet_pton(AF_INET6, parsed->host.c_str(), &in6->sin6_addr);
    length = sizeof(sockaddr_in6);
  }
  listenFd_ = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail("socket");
  // Lets a restarted server bind its port while old connections still sit in TIME_WAIT.
  if (domain != AF_UNIX) {
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&storage), length) != 0) return fail("bind");
  if (::listen(listenFd_, 8) != 0) return fail("listen");
  if (domain == AF_UNIX) {
    unixPath_ = parsed->path;
    address_ = "unix:" + parsed->path;
  } else {
    // With port 0 the kernel picks the port, so the number has to be asked for after binding.
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    const uint16_t port = domain == AF_INET
                              ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                              : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    address_ = "tcp:" + (domain == AF_INET6 ? "[" + parsed->host + "]" : parsed->host) + ":" +
               std::to_string(port);
  }
  return true;
}

void SimServer::Stop() {
  // Set before the byte is written, so a wait woken by the pipe finds the flag up. The byte is not
  // read back, so later waits wake at once too.
  stop_ = true;
  if (wakePipe_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &byte, 1);
  }
}

namespace {

// Waits until `fd` is readable or the server stops; false when it stops.
bool WaitReadable(int fd, int wakeFd, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int r = ::poll(p, wakeFd >= 0 ? 2 : 1, kPollMs);
    // A hang-up or an error counts as readable, so that the recv or accept that follows reports
    // it.
    if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) return true;
    if (r < 0 && errno != EINTR) return false;
  }
  return false;
}

// Reads exactly `bytes`; false on end of stream, an error or a stop.
bool ReadAll(int fd, uint8_t* buffer, size_t bytes, int wakeFd, const std::atomic<bool>& stop) {
  size_t got = 0;
  // A stream may deliver the 8 header bytes as 3 and then 5. Zero bytes succeed without waiting,
  // as a write request of length 0 needs.
  while (got < bytes) {
    if (!WaitReadable(fd, wakeFd, stop)) return false;
    ssize_t r = ::recv(fd, buffer + got, bytes - got, 0);
    if (r == 0) return false;
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t bytes) {
  size_t sent = 0;
  while (sent < bytes) {
    // Without MSG_NOSIGNAL, a client that has gone away would raise SIGPIPE and by default end the
    // process; here it is an ordinary error.
    ssize_t r = ::send(fd, data + sent, bytes - sent, MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<size_t>(r);
  }
  return true;
}

// A reply: status, the count `n` (bytes taken by a write, bytes following for a read) and the
// data of a read.
bool Reply(int fd, uint32_t status, uint32_t n, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> reply(8 + data.size());
  PutU32(reply.data(), status);
  PutU32(reply.data() + 4, n);
  std::copy(data.begin(), data.end(), reply.begin() + 8);
  return WriteAll(fd, reply.data(), reply.size());
}

}  // namespace

// Once Opened has been called, leave the loop with break, not return, so that Closed balances it.
void SimServer::Serve(int fd) {
  uint8_t request[8];
  if (!ReadAll(fd, request, sizeof request, wakePipe_[0], stop_))
    return;                           // only looking for the device
  if (!printer_.TryReopen()) return;  // unplugged: the open fails
  printer_.Opened();
  std::vector<uint8_t> data;
  for (;;) {
    const uint8_t op = request[0];
    const uint8_t pipe = request[1];
    const uint32_t length = GetU32(request + 4);
    if (op == kSimOpWrite) {
      // Checked before the resize, so a broken header cannot ask for gigabytes. Exactly 1 MiB is
      // still taken.
      if (length > kMaxRequestBytes) break;  // out of step: drop the connection
      data.resize(length);
      if (!ReadAll(fd, data.data(), length, wakePipe_[0], stop_)) break;
      // The data has been read off the socket even when the printer refuses the transfer, so the
      // next header is found in the right place.
      const bool taken = printer_.BulkWrite(pipe, data);
      if (!Reply(fd, taken ? 0 : kTransferFailed, taken ? length : 0, {})) break;
    } else if (op == kSimOpRead) {
      std::optional<std::vector<uint8_t>> packet = printer_.BulkRead(pipe, length);
      const std::vector<uint8_t> bytes = packet ? std::move(*packet) : std::vector<uint8_t>{};
      if (!Reply(fd, packet ? 0 : kTransferFailed, static_cast<uint32_t>(bytes.size()), bytes))
        break;
    } else {
      break;
    }
    // A write whose swath pulls the cable still returns true, so the host gets a good status for
    // it and then loses the connection.
    if (!printer_.Plugged()) break;  // the cable was pulled
    if (!ReadAll(fd, request, sizeof request, wakePipe_[0], stop_)) break;
  }
  printer_.Closed();
}

void SimServer::Run() {
  while (!stop_ && listenFd_ >= 0) {
    if (!WaitReadable(listenFd_, wakePipe_[0], stop_)) break;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one,
                 sizeof one);  // fails harmlessly on Unix sockets
    Serve(fd);
    ::close(fd);
  }
}

}  // namespace velmora::vprinter
