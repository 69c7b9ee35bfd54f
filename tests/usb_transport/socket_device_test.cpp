/*
 * Exercises the socket-backed USB backend against a server thread in the same process, over a Unix
 * socket and over loopback TCP. A test queues replies with Script, runs transfers through a device
 * or the message layer, then inspects the recorded requests. Replies leave the queue in request
 * order, whatever the operation, so a reply must be scripted before the transfer it answers and
 * after any earlier one that should get the default answer. The script, the request log and the
 * current connection are shared between the test and server threads under one mutex.
 */
#include "link/socket_device.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <thread>

#include "pipeline/print_job.h"
#include "transport_fixture.h"

namespace velmora::testing {
namespace {

// A small virtual-printer stand-in: serves one connection at a time, records every request and
// answers from a script.
class SimServer {
 public:
  struct Request {
    uint8_t op, pipe;
    uint16_t reserved;
    uint32_t length;
    std::vector<uint8_t> payload;
  };
  // A default Reply means success: status 0, no data, and a count derived from the request. The
  // factories below each change just the part that a test cares about.
  struct Reply {
    uint32_t status = 0;
    std::vector<uint8_t> data;        // op 2 only
    std::optional<uint32_t> claimed;  // n as sent, when it should differ from the natural one
    bool hangUp = false;              // close the connection instead of answering
    bool silent = false;              // never answer
  };
  static Reply Answer(uint32_t status, std::vector<uint8_t> data = {}) {
    Reply r;
    r.status = status;
    r.data = std::move(data);
    return r;
  }
  static Reply Claiming(uint32_t n, std::vector<uint8_t> data = {}) {
    Reply r = Answer(0, std::move(data));
    r.claimed = n;
    return r;
  }
  static Reply HangUp() {
    Reply r;
    r.hangUp = true;
    return r;
  }
  static Reply Silent() {
    Reply r;
    r.silent = true;
    return r;
  }

  // The address family decides how a free endpoint is found. TCP binds port 0, so the kernel picks
  // a port, and getsockname reads it back for the address. The Unix branch makes its own temporary
  // folder, so parallel runs don't collide on the socket path.
  explicit SimServer(bool tcp) : tcp_(tcp) {
    if (tcp_) {
      listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in in{};
      in.sin_family = AF_INET;
      in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
      socklen_t length = sizeof in;
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&in), &length);
      address_ = "sim:tcp:127.0.0.1:" + std::to_string(ntohs(in.sin_port));
    } else {
      char folder[] = "/tmp/velmora_sim_XXXXXX";
      EXPECT_NE(mkdtemp(folder), nullptr);
      folder_ = folder;
      path_ = folder_ + "/printer.sock";
      listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un un{};
      un.sun_family = AF_UNIX;
      // Copies at most one byte less than the field holds; the zero-initialised struct supplies
      // the terminator.
      std::strncpy(un.sun_path, path_.c_str(), sizeof un.sun_path - 1);
      EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&un), sizeof un), 0);
      address_ = "sim:unix:" + path_;
    }
    EXPECT_EQ(::listen(listen_, 4), 0);
    // Started in the constructor body, when every member is already initialised, since Serve uses
    // the mutex and the queues. The socket is listening by then, so a client can connect as soon
    // as the constructor returns.
    thread_ = std::thread([this] { Serve(); });
  }

  // The thread is joined before the members it uses are destroyed. The socket file goes before its
  // folder because rmdir needs an empty directory; for TCP both strings are empty and nothing is
  // removed.
  ~SimServer() {
    Stop();
    if (!path_.empty()) ::unlink(path_.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
  }

  // Stops listening and ends the connection being served.
  void Stop() {
    // The exchange lets a test call Stop itself and the destructor call it again: the second call
    // returns before it could join or close twice.
    if (stopped_.exchange(true)) return;
    ::shutdown(listen_, SHUT_RDWR);
    {
      std::lock_guard lock(mutex_);
      // Shutdown, not close: it wakes the server thread from a blocking recv, while the descriptor
      // stays owned by Serve, which closes it.
      if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
    }
    // Joined before the listening socket is closed, so the thread can't call accept on a
    // descriptor number that has been reused.
    thread_.join();
    ::close(listen_);
  }

  const std::string& Address() const { return address_; }
  SocketBackend Backend(unsigned timeoutMs = 2000) const {
    return SocketBackend(*ParseSimAddress(address_), timeoutMs);
  }

  // One reply answers one request. With an empty queue a write succeeds in full and any other
  // operation gets status 1.
  void Script(Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
  }
  // Returns a copy taken under the lock, so the caller can examine it while the server goes on
  // recording.
  std::vector<Request> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int Connections() const { return connections_.load(); }

 private:
  // A stream socket may deliver a message in pieces, so this loops until n bytes have arrived.
  // False means the peer closed or recv failed; n = 0 succeeds without reading.
  static bool ReadAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
      ssize_t r = ::recv(fd, p, n, 0);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<size_t>(r);
    }
    return true;
  }
  static void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
      // would end the test process.
      ssize_t r = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (r <= 0) return;
      done += static_cast<size_t>(r);
    }
  }
  static void Put32(std::vector<uint8_t>& out, uint32_t v) {
    // Lowest byte first: 0x12345678 is sent as 78 56 34 12.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  void Serve() {
    for (;;) {
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      // Stop shuts the listening socket down, which makes accept fail and ends the thread.
      if (fd < 0) return;
      connections_.fetch_add(1);
      {
        std::lock_guard lock(mutex_);
        connection_ = fd;
      }
      ServeConnection(fd);
      {
        std::lock_guard lock(mutex_);
        // Cleared before the close, so Stop can't shut down a descriptor number that meanwhile
        // belongs to something else.
        connection_ = -1;
      }
      ::close(fd);
      if (stopped_) return;
    }
  }

  void ServeConnection(int fd) {
    for (;;) {
      uint8_t header[8];
      // Requests start with eight bytes: op, pipe, a 16-bit reserved field and a 32-bit length,
      // both low byte first. A 4000-byte write on pipe 0 arrives as 01 00 00 00 A0 0F 00 00, and
      // A0 | 0F << 8 gives 4000.
      if (!ReadAll(fd, header, sizeof header)) return;
      Request request{
          header[0],
          header[1],
          static_cast<uint16_t>(header[2] | header[3] << 8),
          static_cast<uint32_t>(header[4] | header[5] << 8 | header[6] << 16 | header[7] << 24),
          {}};
      // Only a write is followed by payload; for a read, length is the capacity the host offers.
      if (request.op == kSimOpWrite) {
        request.payload.resize(request.length);
        if (!ReadAll(fd, request.payload.data(), request.length)) return;
      }
      Reply reply;
      {
        std::lock_guard lock(mutex_);
        // Recorded before the reply is chosen, so requests answered by a hang-up or by silence are
        // in the log too.
        requests_.push_back(request);
        if (!replies_.empty()) {
          reply = std::move(replies_.front());
          replies_.pop_front();
        } else if (request.op != kSimOpWrite) {
          reply.status = 1;  // nothing to read
        }
      }
      if (reply.hangUp) return;
      if (reply.silent) {
        uint8_t ignored;
        ::recv(fd, &ignored, 1, 0);  // until the host gives up and closes
        return;
      }
      std::vector<uint8_t> out;
      Put32(out, reply.status);
      uint32_t n =
          request.op == kSimOpWrite ? request.length : static_cast<uint32_t>(reply.data.size());
      // The count normally equals the bytes written or the data that follows. A claimed value
      // replaces only this number, so the count can disagree with what is really sent.
      Put32(out, reply.claimed.value_or(n));
      // Data follows even when the status reports a failure, so the host has to consume it to stay
      // aligned with the next reply.
      if (request.op != kSimOpWrite) out.insert(out.end(), reply.data.begin(), reply.data.end());
      WriteAll(fd, out);
    }
  }

  bool tcp_;
  int listen_ = -1;
  std::string folder_, path_, address_;
  std::thread thread_;
  std::mutex mutex_;
  std::deque<Reply> replies_;
  std::vector<Request> requests_;
  int connection_ = -1;
  std::atomic<int> connections_{0};
  std::atomic<bool> stopped_{false};
};

class SocketDeviceTest : public ::testing::TestWithParam<bool> {
 protected:
  // Built anew for each test, so scripts, requests and addresses don't carry over.
  SimServer server_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Families, SocketDeviceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Tcp" : "Unix";
                         });

TEST_P(SocketDeviceTest, ListsThePrinterWhileTheSocketAccepts) {
  SocketBackend backend = server_.Backend();
  std::vector<std::string> paths;
  ASSERT_TRUE(backend.ListInterfacePaths(paths));
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_TRUE(InterfacePathMatches(paths[0], "vid_1201", "pid_4852"));

  server_.Stop();
  // An unreachable printer is an empty list, not an error. The vector still holds the path from
  // the first call, so this also checks that it is cleared.
  ASSERT_TRUE(backend.ListInterfacePaths(paths));
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(backend.Open(SocketBackend::InterfacePath()), nullptr);
}

TEST_P(SocketDeviceTest, OpensOnlyItsOwnPath) {
  SocketBackend backend = server_.Backend();
  // Same ids as the simulator but a different last part: matching ids alone must not open it.
  EXPECT_EQ(backend.Open(UsbInterfacePath(0x1201, 0x4852, "9-9")), nullptr);
  EXPECT_NE(backend.Open(SocketBackend::InterfacePath()), nullptr);
}

TEST_P(SocketDeviceTest, TransfersTravelInTheRequestFormat) {
  SocketBackend backend = server_.Backend();
  auto device = backend.Open(SocketBackend::InterfacePath());
  ASSERT_NE(device, nullptr);
  const std::vector<uint8_t> data = Pattern(2000, 4);
  const std::vector<uint8_t> answer = Pattern(40, 5);

  EXPECT_EQ(device->BulkWrite(kPipeBulkOut, data.data(), data.size()), 0);
  // Scripted only now, because the write above would have consumed it.
  server_.Script(SimServer::Answer(0, answer));
  uint8_t buffer[128];
  size_t received = 0;
  EXPECT_EQ(device->BulkRead(kPipeBulkIn, buffer, sizeof buffer, received), 0);

  ASSERT_EQ(received, answer.size());
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), answer);
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].op, 1);
  EXPECT_EQ(requests[0].pipe, 0);
  EXPECT_EQ(requests[0].reserved, 0);
  EXPECT_EQ(requests[0].length, data.size());
  EXPECT_EQ(requests[0].payload, data);
  EXPECT_EQ(requests[1].op, 2);
  EXPECT_EQ(requests[1].pipe, 2);
  // The request carries the buffer's capacity, 128, although the answer is only 80 bytes.
  EXPECT_EQ(requests[1].length, 128u);
}

TEST_P(SocketDeviceTest, FailureStatusFailsOnlyThatTransfer) {
  SocketBackend backend = server_.Backend();
  auto device = backend.Open(SocketBackend::InterfacePath());
  ASSERT_NE(device, nullptr);
  const std::vector<uint8_t> data = Pattern(4);
  uint8_t buffer[128];
  // A non-zero start value shows that a failed read really resets the count.
  size_t received = 99;

  server_.Script(SimServer::Answer(7));
  EXPECT_EQ(device->BulkWrite(kPipeBulkOut, data.data(), data.size()), 7);
  server_.Script(SimServer::Answer(9, Pattern(3)));  // data of a failed read is dropped
  EXPECT_EQ(device->BulkRead(kPipeBulkIn, buffer, sizeof buffer, received), 9);
  EXPECT_EQ(received, 0u);
  // Status 0 but a count of 2 for an 8-byte write: success needs both the status and the full
  // count.
  server_.Script(SimServer::Claiming(2));  // a write the printer took only in part
  EXPECT_NE(device->BulkWrite(kPipeBulkOut, data.data(), data.size()), 0);

  // Still on the same connection. Had the 6 data bytes of the failed read been left unread, they
  // would be taken for the start of a later reply.
  server_.Script(SimServer::Answer(0, Pattern(2)));
  EXPECT_EQ(device->BulkRead(kPipeBulkIn, buffer, sizeof buffer, received), 0);
  EXPECT_EQ(received, 4u);
}

TEST_P(SocketDeviceTest, ReplyLongerThanAskedBreaksTheLink) {
  SocketBackend backend = server_.Backend();
  auto device = backend.Open(SocketBackend::InterfacePath());
  ASSERT_NE(device, nullptr);
  uint8_t buffer[16];
  size_t received = 0;
  // One byte more than the 16-byte buffer holds. Unlike a failure status, this ends the device's
  // use: the next read gives ENODEV.
  server_.Script(SimServer::Claiming(17, Pattern(8)));

  EXPECT_EQ(device->BulkRead(kPipeBulkIn, buffer, sizeof buffer, received), EOVERFLOW);
  EXPECT_EQ(received, 0u);
  EXPECT_EQ(device->BulkRead(kPipeBulkIn, buffer, sizeof buffer, received), ENODEV);
}

TEST_P(SocketDeviceTest, ClosedConnectionIsAPulledCable) {
  SocketBackend backend = server_.Backend();
  auto device = backend.Open(SocketBackend::InterfacePath());
  ASSERT_NE(device, nullptr);
  const std::vector<uint8_t> data = Pattern(4);
  server_.Script(SimServer::HangUp());

  EXPECT_EQ(device->BulkWrite(kPipeBulkOut, data.data(), data.size()), ENODEV);
  EXPECT_EQ(device->BulkWrite(kPipeBulkOut, data.data(), data.size()), ENODEV);

  // The old device stays dead after the hang-up; only a new Open gets a connection, which the
  // server accepts once it has left the old one.
  auto again = backend.Open(SocketBackend::InterfacePath());  // plugged in again
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->BulkWrite(kPipeBulkOut, data.data(), data.size()), 0);
}

TEST_P(SocketDeviceTest, SilentPeerTimesOut) {
  // A short timeout keeps the test quick, as the silent reply makes the read wait it out in full.
  SocketBackend backend = server_.Backend(50);
  auto device = backend.Open(SocketBackend::InterfacePath());
  ASSERT_NE(device, nullptr);
  uint8_t buffer[128];
  size_t received = 0;
  server_.Script(SimServer::Silent());

  EXPECT_EQ(device->BulkRead(kPipeBulkIn, buffer, sizeof buffer, received), ETIMEDOUT);
  EXPECT_EQ(device->BulkRead(kPipeBulkIn, buffer, sizeof buffer, received), ENODEV);
}

TEST_P(SocketDeviceTest, TransportRunsOverTheSocket) {
  SocketBackend backend = server_.Backend();
  ScopedUsbBackend installed(backend);
  PrintJob job{};
  SetUsbIds(job);
  ASSERT_TRUE(OpenPrinterDevice(job));
  const std::vector<uint8_t> packet = Pattern(32, 11);
  const std::vector<uint8_t> reply = Pattern(40, 12);
  server_.Script(SimServer::Answer(0));  // the write
  // The 80-byte reply is split into frames of 60 and 20 bytes, claiming 30 and 10 words. Receiving
  // it takes two reads, which with the write makes the three requests checked below.
  server_.Script(SimServer::Answer(
      0, Packet(kFrameFirst, std::vector<uint8_t>(reply.begin(), reply.begin() + 60))));
  server_.Script(SimServer::Answer(
      0, Packet(kFrameLast, std::vector<uint8_t>(reply.begin() + 60, reply.end()))));

  ASSERT_TRUE(SendMessage(job.hDevice.load(), packet.data(), packet.size(), FrameKind::Short));
  std::vector<uint8_t> destination(1500);
  uint32_t received = 0;
  ASSERT_TRUE(ReceiveMessage(job.hDevice.load(), destination.data(), destination.size(), received));
  ClosePrinterDevice(job);

  ASSERT_EQ(received, reply.size());
  EXPECT_EQ(std::vector<uint8_t>(destination.begin(), destination.begin() + received), reply);
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  ASSERT_EQ(requests[0].payload.size(), 128u);
  EXPECT_EQ(
      std::vector<uint8_t>(requests[0].payload.begin() + 32, requests[0].payload.begin() + 96),
      packet);
}

TEST_P(SocketDeviceTest, DeviceAddressSelectsTheSimulator) {
  SetDeviceAddress(server_.Address());
  PrintJob job{};
  SetUsbIds(job);
  const bool opened = OpenPrinterDevice(job);
  const std::vector<uint8_t> packet = Pattern(32, 3);
  const bool sent =
      opened && SendMessage(job.hDevice.load(), packet.data(), packet.size(), FrameKind::Short);
  ClosePrinterDevice(job);
  // The address is set outside the job, so it is reset before the checks. Results are kept in
  // bools and tested last, so a failure can't leave the simulator selected for later tests.
  SetDeviceAddress("");
  EXPECT_TRUE(opened);
  EXPECT_TRUE(sent);
  // Just the message itself: opening and closing the printer send no transfers.
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST(SocketBackendTest, NothingListensNothingIsListed) {
  SocketBackend backend(*ParseSimAddress("sim:unix:/tmp/velmora-no-such-socket"));
  std::vector<std::string> paths{"stale"};
  EXPECT_TRUE(backend.ListInterfacePaths(paths));
  EXPECT_TRUE(paths.empty());
}

}  // namespace
}  // namespace velmora::testing
