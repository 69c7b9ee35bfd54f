/*
 * Feeds scripted packets to ReceiveMessage and checks how it joins them into one message. The
 * position word of a packet decides whether it starts, continues or ends the message, and its word
 * 11 tells how many data words it holds. A failed read or a missing device gives false, while an
 * unreadable packet gives true with no bytes, so callers have to look at the received count as
 * well as the result. Buffers filled with 0xCC show which bytes were left alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "transport_fixture.h"

namespace velmora::testing {
namespace {

using ReceiveMessageTest = TransportTest;

// Offset and count are in bytes, while Pattern counts words. There is no range check, so the range
// must lie within `bytes`.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + count);
}

TEST_F(ReceiveMessageTest, OnlyPacketIsTheWholeMessage) {
  auto handle = Handle();
  // 30 words, which arrive as 60 bytes.
  const std::vector<uint8_t> reply = Pattern(30, 2);
  device_->reads.push_back(Packet(kFrameOnly, reply));
  std::vector<uint8_t> destination(1500, 0xCC);
  // Starts at a wrong value, so the check below proves that the call sets it.
  uint32_t received = 99;

  ASSERT_TRUE(ReceiveMessage(handle.get(), destination.data(), destination.size(), received));

  EXPECT_EQ(received, 60u);
  EXPECT_EQ(Slice(destination, 0, 60), reply);
  EXPECT_EQ(destination[60], 0xCC);
  EXPECT_EQ(device_->readPipes, std::vector<uint32_t>{kPipeBulkIn});
}

TEST_F(ReceiveMessageTest, PacketsAreJoinedInOrder) {
  auto handle = Handle();
  // 126 words, or 252 bytes, split below into 96, 96 and 60 bytes. 48 words is the most one packet
  // may claim.
  const std::vector<uint8_t> reply = Pattern(48 + 48 + 30, 3);
  device_->reads.push_back(Packet(kFrameFirst, Slice(reply, 0, 96)));
  device_->reads.push_back(Packet(kFrameMiddle, Slice(reply, 96, 96)));
  device_->reads.push_back(Packet(kFrameLast, Slice(reply, 192, 60)));
  device_->reads.push_back(Packet(kFrameOnly, Pattern(4, 9)));  // next message, must stay unread
  std::vector<uint8_t> destination(3000);
  uint32_t received = 0;

  ASSERT_TRUE(ReceiveMessage(handle.get(), destination.data(), destination.size(), received));

  EXPECT_EQ(received, reply.size());
  EXPECT_EQ(Slice(destination, 0, reply.size()), reply);
  // Reading must stop at the last packet, or the start of the next message would be lost.
  EXPECT_EQ(device_->reads.size(), 1u);
}

TEST_F(ReceiveMessageTest, FirstPacketStartsTheMessageAgain) {
  auto handle = Handle();
  const std::vector<uint8_t> reply = Pattern(20, 4);
  // These 96 bytes are dropped when the second first packet arrives, so only 20 + 20 = 40 bytes
  // count.
  device_->reads.push_back(Packet(kFrameFirst, Pattern(48, 5)));
  device_->reads.push_back(Packet(kFrameFirst, Slice(reply, 0, 20)));
  device_->reads.push_back(Packet(kFrameLast, Slice(reply, 20, 20)));
  std::vector<uint8_t> destination(1500);
  uint32_t received = 0;

  ASSERT_TRUE(ReceiveMessage(handle.get(), destination.data(), destination.size(), received));

  EXPECT_EQ(received, 40u);
  EXPECT_EQ(Slice(destination, 0, 40), reply);
}

// The name also becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct BadPacketCase {
  const char* name;
  std::vector<uint8_t> packet;
  const char* line;
};

// Found by GoogleTest through the argument type, so a failure shows the case's name and not a dump
// of its bytes.
void PrintTo(const BadPacketCase& c, std::ostream* os) {
  *os << c.name;
}

class UnreadablePacketTest : public TransportTest,
                             public ::testing::WithParamInterface<BadPacketCase> {};

TEST_P(UnreadablePacketTest, EndsTheReceiveWithTrueAndNoBytes) {
  const BadPacketCase& c = GetParam();
  auto handle = Handle();
  // A good packet goes first so that bytes have already been taken when the bad one arrives. The
  // count must still fall back to 0.
  device_->reads.push_back(Packet(kFrameFirst, Pattern(48, 6)));
  device_->reads.push_back(c.packet);
  std::vector<uint8_t> destination(1500, 0xCC);
  uint32_t received = 7;

  ASSERT_TRUE(ReceiveMessage(handle.get(), destination.data(), destination.size(), received));

  EXPECT_EQ(received, 0u);
  EXPECT_EQ(device_->reads.size(), 0u);
  EXPECT_EQ(LogCount(c.line), 1) << LogText();
}

// Works on its own copy and leaves the header as it was, so word 11 goes on claiming the data that
// was cut off.
std::vector<uint8_t> Truncated(std::vector<uint8_t> packet, size_t bytes) {
  packet.resize(bytes);
  return packet;
}

// The log shows the position and word 11 as one hex number without leading zeros: 0xF002 with 49
// words gives F0020031. In ShorterThanClaimed, 40 words need 80 bytes for the data alone, but the
// packet has only 64 in all.
INSTANTIATE_TEST_SUITE_P(
    Packets, UnreadablePacketTest,
    ::testing::Values(BadPacketCase{"UnknownPosition", Packet(0x1234, Pattern(4)),
                                    "usb接收到不可识别数据包:12340004\n"},
                      BadPacketCase{"ZeroPosition", Packet(0, {}), "usb接收到不可识别数据包:0\n"},
                      BadPacketCase{"Word11Over48", Packet(kFrameLast, Pattern(48), 49),
                                    "usb接收到不可识别数据包:F0020031\n"},
                      BadPacketCase{"Word11Huge", Packet(kFrameOnly, Pattern(48), 0xFFFF),
                                    "usb接收到不可识别数据包:F008FFFF\n"},
                      BadPacketCase{"ShorterThanClaimed",
                                    Truncated(Packet(kFrameLast, Pattern(40)), 64),
                                    "usb接收到不可识别数据包:F0020028\n"},
                      BadPacketCase{"ShorterThanHeader", Truncated(Packet(kFrameOnly, {}), 20),
                                    "usb接收到不可识别数据包:F0080000\n"}),
    [](const ::testing::TestParamInfo<BadPacketCase>& p) { return std::string(p.param.name); });

TEST_F(ReceiveMessageTest, PacketsThatDoNotFitAreSkipped) {
  auto handle = Handle();
  const std::vector<uint8_t> reply = Pattern(3 * 48, 7);
  device_->reads.push_back(Packet(kFrameFirst, Slice(reply, 0, 96)));
  device_->reads.push_back(Packet(kFrameMiddle, Slice(reply, 96, 96)));
  device_->reads.push_back(Packet(kFrameLast, Slice(reply, 192, 96)));
  // A packet fits only if at least one byte stays free behind it: 96 is below 192, but 96 + 96 is
  // not. Skipping does not end the receive, so the last packet still closes the message and the
  // result is true.
  std::vector<uint8_t> destination(192, 0xCC);
  uint32_t received = 0;

  ASSERT_TRUE(ReceiveMessage(handle.get(), destination.data(), destination.size(), received));

  // 96 bytes fit, 192 would fill the buffer exactly and do not count as fitting, the third is past.
  EXPECT_EQ(received, 96u);
  EXPECT_EQ(Slice(destination, 0, 96), Slice(reply, 0, 96));
  EXPECT_EQ(destination[96], 0xCC);
  EXPECT_EQ(LogCount("REC溢出\r\n"), 2);
}

TEST_F(ReceiveMessageTest, ReplyFillingTheBufferExactlyIsNotCopied) {
  auto handle = Handle();
  device_->reads.push_back(Packet(kFrameOnly, Pattern(32)));
  // 32 words are exactly 64 bytes. Callers need a buffer larger than the longest reply they
  // expect.
  std::vector<uint8_t> destination(64, 0xCC);
  uint32_t received = 5;

  ASSERT_TRUE(ReceiveMessage(handle.get(), destination.data(), destination.size(), received));

  EXPECT_EQ(received, 0u);
  EXPECT_EQ(destination, std::vector<uint8_t>(64, 0xCC));
  EXPECT_EQ(LogCount("REC溢出\r\n"), 1);
}

TEST_F(ReceiveMessageTest, FailedReadFails) {
  auto handle = Handle();
  device_->reads.push_back(Packet(kFrameFirst, Pattern(48)));
  // A nullopt entry makes the read fail, with readError as the number that is logged. The 96 bytes
  // already received are given up and the count returns to 0.
  device_->reads.push_back(std::nullopt);
  device_->readError = ETIMEDOUT;
  std::vector<uint8_t> destination(1500);
  uint32_t received = 3;

  EXPECT_FALSE(ReceiveMessage(handle.get(), destination.data(), destination.size(), received));

  EXPECT_EQ(received, 0u);
  EXPECT_EQ(LogCount("Rx error:110\n"), 1);
}

TEST_F(ReceiveMessageTest, WithoutADeviceTheReceiveFails) {
  std::vector<uint8_t> destination(16);
  uint32_t received = 3;
  // The count is cleared even when there is no device to read from.
  EXPECT_FALSE(ReceiveMessage(nullptr, destination.data(), destination.size(), received));
  EXPECT_EQ(received, 0u);
}

}  // namespace
}  // namespace velmora::testing
