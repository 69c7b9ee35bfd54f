// The libusb backend and the transport on top of it, through real libusb against an emulated
// USB device.
#include <gtest/gtest.h>

#include <mutex>

#include "link/inprocess_device.h"
#include "link/usb_backend_libusb.h"
#include "transport_fixture.h"
#include "umockdev_printer.h"

namespace velmora::testing {
namespace {

// Records what the host writes and answers reads from a script; an empty script echoes the data
// words of the last short frame back in one reply packet.
class AnsweringPeer final : public UsbPeer {
 public:
  uint16_t productId = 0x4852;
  // Tests flip this and acceptWrites after Start(), while the emulated device is already in use.
  std::atomic<bool> present{true};
  std::atomic<bool> acceptWrites{true};

  bool Present() const override { return present.load(); }
  uint16_t ProductId() const override { return productId; }

  // The write is recorded before it is accepted or refused, so a refused frame also appears in
  // Writes() and can be echoed by a later read.
  bool BulkWrite(uint32_t pipe, std::span<const uint8_t> data) override {
    std::lock_guard lock(mutex_);
    writes_.emplace_back(pipe, std::vector<uint8_t>(data.begin(), data.end()));
    return acceptWrites.load();
  }

  std::optional<std::vector<uint8_t>> BulkRead(uint32_t pipe, size_t maxBytes) override {
    std::lock_guard lock(mutex_);
    readPipes_.push_back(pipe);
    // Scripted answers go first. A scripted nullopt is used up as a failed read and does not fall
    // through to the echo.
    if (!answers_.empty()) {
      auto next = std::move(answers_.front());
      answers_.pop_front();
      return next;
    }
    // Only a 128-byte write counts as a short frame. After a long transfer, or before the first
    // write, there is nothing to echo and the read fails.
    if (writes_.empty() || writes_.back().second.size() != 128) return std::nullopt;
    const auto& frame = writes_.back().second;
    // Bytes 32 to 95 are the first 32 data words behind the 16-word header, so the echo is 64
    // bytes however many words the frame carried.
    std::vector<uint8_t> echo =
        Packet(kFrameOnly, std::vector<uint8_t>(frame.begin() + 32, frame.begin() + 96));
    if (echo.size() > maxBytes) return std::nullopt;
    return echo;
  }

  void Answer(std::optional<std::vector<uint8_t>> packet) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(packet));
  }
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  std::vector<uint32_t> ReadPipes() {
    std::lock_guard lock(mutex_);
    return readPipes_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> writes_;
  std::deque<std::optional<std::vector<uint8_t>>> answers_;
  std::vector<uint32_t> readPipes_;
};

// Kept short because UnansweredReadTimesOut really waits for it to run out.
constexpr unsigned kTestTimeoutMs = 200;

class LibusbBackendTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    SetUsbIds(*job_);
  }
  void TearDown() override {
    ClosePrinterDevice(*job_);  // before libusb goes
    // Null if the test ended before Start() created the emulated device.
    if (printer_ != nullptr) {
      EXPECT_EQ(printer_->UnknownRequests(), 0);
    }
    TransportTest::TearDown();
  }

  // Emulated device first, then libusb.
  void Start() {
    printer_ = std::make_unique<UmockdevPrinter>(peer_);
    ASSERT_TRUE(printer_->Ready()) << printer_->Error();
    backend_ = std::make_unique<LibusbBackend>(kTestTimeoutMs);
    installed_ = std::make_unique<ScopedUsbBackend>(*backend_);
  }

  // Members are destroyed in reverse order, so the installation goes before the backend it refers
  // to, and the printer before its peer. Keep this order.
  AnsweringPeer peer_;
  std::unique_ptr<UmockdevPrinter> printer_;
  std::unique_ptr<LibusbBackend> backend_;
  std::unique_ptr<ScopedUsbBackend> installed_;
};

TEST_F(LibusbBackendTest, ListsTheDeviceWithItsInterfacePath) {
  Start();
  std::vector<std::string> paths;
  ASSERT_TRUE(backend_->ListInterfacePaths(paths));
  EXPECT_EQ(paths,
            std::vector<std::string>{UsbInterfacePath(0x1201, 0x4852, UmockdevPrinter::kLocation)});
}

TEST_F(LibusbBackendTest, CommandPacketTravelsBothWays) {
  Start();
  ASSERT_TRUE(OpenPrinterDevice(*job_));
  // 32 words, exactly what the peer echoes, so the reply can be compared with the whole packet.
  const std::vector<uint8_t> packet = Pattern(32, 13);

  ASSERT_TRUE(SendMessage(job_->hDevice.load(), packet.data(), packet.size(), FrameKind::Short));
  std::vector<uint8_t> reply(1500);
  uint32_t received = 0;
  ASSERT_TRUE(ReceiveMessage(job_->hDevice.load(), reply.data(), reply.size(), received));

  const auto writes = peer_.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].first, kPipeBulkOut);
  ASSERT_EQ(writes[0].second.size(), 128u);
  EXPECT_EQ(WordAt(writes[0].second, 8), kFrameOnly);
  EXPECT_EQ(peer_.ReadPipes(), std::vector<uint32_t>{kPipeBulkIn});
  ASSERT_EQ(received, 64u);
  EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + 64), packet);
}

TEST_F(LibusbBackendTest, LongMessageGoesOutInWholeTransfers) {
  Start();
  ASSERT_TRUE(OpenPrinterDevice(*job_));
  // Eight full frames. The first seven fill a transfer of 7 * 4096 words, which is 57344 bytes,
  // and the eighth goes out alone.
  const std::vector<uint8_t> data = Pattern(8 * 4064, 14);

  ASSERT_TRUE(SendMessage(job_->hDevice.load(), data.data(), data.size(), FrameKind::Long));

  const auto writes = peer_.Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].second.size(), 57344u);
  EXPECT_EQ(writes[1].second.size(), 2u * (16 + 4064));
  EXPECT_EQ(WordAt(writes[1].second, 8), kFrameLast);
  // Skips the 32 header bytes and compares the 4064 data words, 8128 bytes, with the tail of the
  // message.
  EXPECT_EQ(
      std::vector<uint8_t>(writes[1].second.begin() + 32, writes[1].second.begin() + 32 + 8128),
      std::vector<uint8_t>(data.end() - 8128, data.end()));
}

TEST_F(LibusbBackendTest, RefusedTransfersFail) {
  Start();
  ASSERT_TRUE(OpenPrinterDevice(*job_));
  const std::vector<uint8_t> packet = Pattern(32);
  peer_.acceptWrites = false;
  EXPECT_FALSE(SendMessage(job_->hDevice.load(), packet.data(), packet.size(), FrameKind::Short));
  // 5 is EIO on Linux.
  EXPECT_EQ(LogCount("Tx error:5\n"), 1) << LogText();

  // The scripted failure is needed: the refused frame was recorded, so an empty script would echo
  // it and the read would succeed.
  peer_.Answer(std::nullopt);
  std::vector<uint8_t> reply(1500);
  uint32_t received = 0;
  EXPECT_FALSE(ReceiveMessage(job_->hDevice.load(), reply.data(), reply.size(), received));
  EXPECT_EQ(LogCount("Rx error:5\n"), 1) << LogText();
}

TEST_F(LibusbBackendTest, UnansweredReadTimesOut) {
  Start();
  ASSERT_TRUE(OpenPrinterDevice(*job_));
  printer_->HoldReads(true);
  std::vector<uint8_t> reply(1500);
  uint32_t received = 0;

  EXPECT_FALSE(ReceiveMessage(job_->hDevice.load(), reply.data(), reply.size(), received));

  // 110 is ETIMEDOUT on Linux.
  EXPECT_EQ(LogCount("Rx error:110\n"), 1) << LogText();
  // The link is still usable afterwards.
  printer_->HoldReads(false);
  // Two data words, hence the four bytes expected below. This also shows that the earlier timeout
  // leaves no stale state in the next receive.
  peer_.Answer(Packet(kFrameOnly, Pattern(2, 15)));
  ASSERT_TRUE(ReceiveMessage(job_->hDevice.load(), reply.data(), reply.size(), received));
  EXPECT_EQ(received, 4u);
}

TEST_F(LibusbBackendTest, DeviceOfAnotherProductIsNotOpened) {
  // Must be set before Start(), which builds the emulated device from this peer.
  peer_.productId = 0x1111;
  Start();
  EXPECT_FALSE(OpenPrinterDevice(*job_));
  EXPECT_EQ(LogCount("打印机设备未连接\n"), 1);
}

TEST_F(LibusbBackendTest, PulledDeviceFailsItsTransfers) {
  Start();
  ASSERT_TRUE(OpenPrinterDevice(*job_));
  const std::vector<uint8_t> packet = Pattern(32);
  // Pulled only after the open succeeded, so the failure comes from the transfer itself. 19 is
  // ENODEV on Linux.
  peer_.present = false;
  EXPECT_FALSE(SendMessage(job_->hDevice.load(), packet.data(), packet.size(), FrameKind::Short));
  EXPECT_EQ(LogCount("Tx error:19\n"), 1) << LogText();
}

}  // namespace
}  // namespace velmora::testing
