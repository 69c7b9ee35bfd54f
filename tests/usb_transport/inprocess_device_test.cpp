/*
 * Checks a USB backend that talks to an object in the same process instead of to hardware.
 * Transfers on an opened device end up in the peer's BulkWrite and BulkRead, where the tests
 * script the replies and record what arrived. The usual order is to list the paths, open one and
 * transfer; the device is tied to the plug-in during which it was opened and is useless after the
 * peer has gone. The last test goes through the transport layer, which finds the same peer through
 * the installed backend.
 */
#include "link/inprocess_device.h"

#include <gtest/gtest.h>

#include <deque>

#include "pipeline/print_job.h"
#include "transport_fixture.h"

namespace velmora::testing {
namespace {

class TestPeer final : public UsbPeer {
 public:
  bool present = true;
  // Changing this while `present` stays true stands for an unplug and replug that happened between
  // two transfers.
  uint32_t generation = 0;
  uint16_t productId = 0x4852;
  bool acceptWrites = true;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> writes;
  std::deque<std::optional<std::vector<uint8_t>>> reads;
  std::vector<size_t> readSizes;
  int opened = 0;
  int closed = 0;

  bool Present() const override { return present; }
  uint32_t PlugGeneration() const override { return generation; }
  uint16_t ProductId() const override { return productId; }
  bool BulkWrite(uint32_t pipe, std::span<const uint8_t> data) override {
    // Recorded before the result is decided, so a refused write also counts in `writes`.
    writes.emplace_back(pipe, std::vector<uint8_t>(data.begin(), data.end()));
    return acceptWrites;
  }
  std::optional<std::vector<uint8_t>> BulkRead(uint32_t, size_t maxBytes) override {
    readSizes.push_back(maxBytes);
    // An empty queue and a queued nullopt both make the read fail; the queued one also uses up its
    // turn.
    if (reads.empty()) return std::nullopt;
    auto next = std::move(reads.front());
    reads.pop_front();
    return next;
  }
  void Opened() override { ++opened; }
  void Closed() override { ++closed; }
};

TEST(InProcessBackendTest, ListsThePeerOnlyWhilePresent) {
  TestPeer peer;
  InProcessBackend backend(peer);
  std::vector<std::string> paths;
  ASSERT_TRUE(backend.ListInterfacePaths(paths));
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_TRUE(InterfacePathMatches(paths[0], "vid_1201", "pid_4852"));

  peer.productId = 0x1111;
  // The list is refilled on each call, not extended: the old path is gone here, and an absent peer
  // later leaves it empty while the call itself still succeeds.
  ASSERT_TRUE(backend.ListInterfacePaths(paths));
  EXPECT_FALSE(InterfacePathMatches(paths.at(0), "vid_1201", "pid_4852"));

  peer.present = false;
  ASSERT_TRUE(backend.ListInterfacePaths(paths));
  EXPECT_TRUE(paths.empty());
}

TEST(InProcessBackendTest, ForwardsTransfersAndReportsOpenAndClose) {
  TestPeer peer;
  InProcessBackend backend(peer);
  std::vector<std::string> paths;
  backend.ListInterfacePaths(paths);
  auto device = backend.Open(paths.at(0));
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(peer.opened, 1);
  const std::vector<uint8_t> data = Pattern(10);
  peer.reads.push_back(Pattern(5, 2));
  // Pattern counts 16-bit words, so this is 130 bytes against a buffer of 128. The read must fail
  // with nothing received instead of overrunning the buffer or returning a cut-off answer.
  peer.reads.push_back(Pattern(65, 3));  // longer than asked
  peer.reads.push_back(std::nullopt);

  EXPECT_EQ(device->BulkWrite(kPipeBulkOut, data.data(), data.size()), 0);
  uint8_t buffer[128];
  size_t received = 0;
  EXPECT_EQ(device->BulkRead(kPipeBulkIn, buffer, sizeof buffer, received), 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), Pattern(5, 2));
  EXPECT_NE(device->BulkRead(kPipeBulkIn, buffer, sizeof buffer, received), 0);
  EXPECT_EQ(received, 0u);
  EXPECT_NE(device->BulkRead(kPipeBulkIn, buffer, sizeof buffer, received), 0);
  peer.acceptWrites = false;
  EXPECT_NE(device->BulkWrite(kPipeBulkOut, data.data(), data.size()), 0);

  // One accepted write and one refused by the peer.
  ASSERT_EQ(peer.writes.size(), 2u);
  EXPECT_EQ(peer.writes[0].first, kPipeBulkOut);
  EXPECT_EQ(peer.writes[0].second, data);
  EXPECT_EQ(peer.readSizes, (std::vector<size_t>{128, 128, 128}));
  device.reset();
  EXPECT_EQ(peer.closed, 1);
}

TEST(InProcessBackendTest, UnpluggedDeviceStaysDeadAfterReplug) {
  TestPeer peer;
  InProcessBackend backend(peer);
  std::vector<std::string> paths;
  backend.ListInterfacePaths(paths);
  auto device = backend.Open(paths.at(0));
  ASSERT_NE(device, nullptr);
  const std::vector<uint8_t> data = Pattern(2);

  peer.present = false;
  EXPECT_EQ(device->BulkWrite(kPipeBulkOut, data.data(), data.size()), ENODEV);
  EXPECT_EQ(backend.Open(paths[0]), nullptr);
  peer.present = true;
  // The generation has not moved, so the presence and generation values alone look fine again; the
  // handle stays dead because the device was gone during its earlier transfer.
  EXPECT_EQ(device->BulkWrite(kPipeBulkOut, data.data(), data.size()), ENODEV);

  // Unplugged and plugged in again between two transfers: the old handle is gone as well.
  auto fresh = backend.Open(paths[0]);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->BulkWrite(kPipeBulkOut, data.data(), data.size()), 0);
  // The peer is present before and after, so just the step from 0 to 1 shows that `fresh` belongs
  // to an earlier plug-in.
  ++peer.generation;
  EXPECT_EQ(fresh->BulkWrite(kPipeBulkOut, data.data(), data.size()), ENODEV);
  // The transfers answered with ENODEV were stopped before the peer; the single entry is the
  // successful write on `fresh`.
  EXPECT_EQ(peer.writes.size(), 1u);
}

TEST(InProcessBackendTest, TransportFindsAndUsesThePeer) {
  TestPeer peer;
  InProcessBackend backend(peer);
  ScopedUsbBackend installed(backend);
  PrintJob job{};
  // The ids have to be in the job before opening, since the device is looked up by them.
  SetUsbIds(job);
  ASSERT_TRUE(OpenPrinterDevice(job));
  const std::vector<uint8_t> packet = Pattern(32, 21);
  // The reply is queued before anything is sent because the peer does not react to writes. Its 10
  // words come back as 20 bytes.
  peer.reads.push_back(Packet(kFrameOnly, Pattern(10, 22)));

  ASSERT_TRUE(SendMessage(job.hDevice.load(), packet.data(), packet.size(), FrameKind::Short));
  std::vector<uint8_t> destination(1500);
  uint32_t received = 0;
  ASSERT_TRUE(ReceiveMessage(job.hDevice.load(), destination.data(), destination.size(), received));
  EXPECT_EQ(received, 20u);
  EXPECT_EQ(std::vector<uint8_t>(destination.begin(), destination.begin() + 20), Pattern(10, 22));
  ASSERT_EQ(peer.writes.size(), 1u);
  // The 32 words are 64 bytes of message, which leave as a single write of 128 bytes.
  EXPECT_EQ(peer.writes[0].second.size(), 128u);

  peer.present = false;
  EXPECT_FALSE(SendMessage(job.hDevice.load(), packet.data(), packet.size(), FrameKind::Short));
  EXPECT_FALSE(OpenPrinterDevice(job));
  // The first device has been closed by now, and the failed attempt to open did not add a second
  // close.
  EXPECT_EQ(peer.closed, 1);
}

}  // namespace
}  // namespace velmora::testing
