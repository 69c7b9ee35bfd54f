// Parameter and waveform commands, the link check and the parameter channel over USB.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "link/command_packet.h"
#include "params/param_channel.h"
#include "params/printer_parameters.h"
#include "transmit/link_fixture.h"

namespace velmora::test {
namespace {

// Appends count bytes that start at seed and rise by 3, so the same seed and count rebuild the
// same block for a later comparison. The cast wraps values past 255: seed 200 gives 254 at index
// 18 and 1 at index 19.
std::vector<uint8_t> WithData(std::vector<uint8_t> head, size_t count, uint8_t seed) {
  for (size_t i = 0; i < count; ++i) head.push_back(static_cast<uint8_t>(seed + i * 3));
  return head;
}

using ParamCommands = LinkFixture;

// Pins the layout of a parameter packet: word 0 is the kind 1, word 1 is 0, word 2 is the code,
// and the rest of the payload follows from byte 6.
TEST_F(ParamCommands, PacketCarriesKindCodeAndPayload) {
  printer_.SetResponder([](const HostMessage&, FakeUsbPrinter& p) {
    p.QueueReply(ReplyWords({12, 1, 0, 0}));
  });
  uint8_t payload[kParamPayloadBytes];
  std::iota(payload, payload + kParamPayloadBytes, 100);
  ASSERT_TRUE(SendParamCommand(*job_, 12, payload, nullptr, 0));
  // The call writes the code into the caller's own buffer, low byte first, so the 100 and 101 put
  // there by iota become 12 and 0. A caller must keep its first two payload bytes free.
  EXPECT_EQ(payload[0], 12);
  EXPECT_EQ(payload[1], 0);

  const auto messages = printer_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::vector<uint8_t>& packet = messages[0].bytes;
  ASSERT_EQ(packet.size(), kCommandPacketBytes);
  EXPECT_EQ(messages[0].Word(0), 1);
  EXPECT_EQ(messages[0].Word(1), 0);
  EXPECT_EQ(messages[0].Word(2), 12);
  // The comparison starts at 2 because the first two payload bytes hold the code, which Word(2)
  // has already checked.
  for (size_t i = 2; i < kParamPayloadBytes; ++i) EXPECT_EQ(packet[4 + i], payload[i]) << i;
  for (size_t i = 60; i < 64; ++i) EXPECT_EQ(packet[i], 0) << i;
}

TEST_F(ParamCommands, RepliesForOtherCodesAreSkipped) {
  const std::vector<uint8_t> block = WithData({}, kParameterBlockBytes, 7);
  printer_.SetResponder([&](const HostMessage&, FakeUsbPrinter& p) {
    // This reply has a good status and the full length, so the code 9 is the one reason to pass it
    // over. Its seed differs from that of the wanted block, so copying the wrong data would show.
    p.QueueReply(WithData(ReplyWords({9, 1, 0, 0}), kParameterBlockBytes, 200));
    p.QueueReply(WithData(ReplyWords({8, 1, 0, 0}), kParameterBlockBytes, 7));
  });
  uint8_t payload[kParamPayloadBytes] = {};
  std::array<uint8_t, kParameterBlockBytes> out{};
  ASSERT_TRUE(SendParamCommand(*job_, 8, payload, out.data(), out.size()));
  EXPECT_TRUE(std::equal(out.begin(), out.end(), block.begin()));
  // An empty queue proves that both replies were read, and that nothing is left over for a later
  // command to take as its own answer.
  EXPECT_EQ(printer_.QueuedPackets(), 0u);
  EXPECT_EQ(printer_.CommandKinds(), (std::vector<uint16_t>{1}));  // sent once, not repeated
}

struct RefusalCase {
  const char* name;
  std::vector<uint8_t> reply;  // empty: no reply at all
  // Tells the two kinds of failure apart: a printer that answers but refuses keeps its handle,
  // while a missing answer closes it.
  bool deviceStaysOpen;
};

class ParamRefusal : public LinkFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ParamRefusal, FailsWithoutCopying) {
  const RefusalCase& c = GetParam();
  printer_.SetResponder([&](const HostMessage&, FakeUsbPrinter& p) {
    if (!c.reply.empty()) p.QueueReply(c.reply);
  });
  std::array<uint8_t, 16> out;
  // The replies carry data bytes from 1 to 46, so 0xEE cannot come from them and a single copied
  // byte would be noticed.
  out.fill(0xEE);
  uint8_t payload[kParamPayloadBytes] = {};
  EXPECT_FALSE(SendParamCommand(*job_, 8, payload, out.data(), out.size()));
  for (uint8_t b : out) EXPECT_EQ(b, 0xEE);
  EXPECT_EQ(job_->hDevice.load() != nullptr, c.deviceStaysOpen);
}

// Each row breaks one condition. The two status rows carry all 16 requested bytes, so the status
// alone refuses them; ShortData has the good status 1 but brings 10 bytes of the 16.
INSTANTIATE_TEST_SUITE_P(
    Replies, ParamRefusal,
    ::testing::Values(RefusalCase{"StatusTwo", WithData(ReplyWords({8, 2, 0, 0}), 16, 1), true},
                      RefusalCase{"StatusZero", WithData(ReplyWords({8, 0, 0, 0}), 16, 1), true},
                      RefusalCase{"ShortData", WithData(ReplyWords({8, 1, 0, 0}), 10, 1), true},
                      RefusalCase{"NoReply", {}, false}),
    [](const ::testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

TEST_F(ParamCommands, AFailedExchangeClosesAndTheNextCallReopens) {
  // A responder that queues nothing makes the read fail after the packet has gone out.
  printer_.SetResponder([](const HostMessage&, FakeUsbPrinter&) {});
  uint8_t payload[kParamPayloadBytes] = {};
  EXPECT_FALSE(SendParamCommand(*job_, 12, payload, nullptr, 0));
  EXPECT_EQ(job_->hDevice.load(), nullptr);
  // Counted after the failure, so that the check below sees just the one opening made by the
  // second call.
  const int opens = printer_.OpenCount();

  printer_.SetResponder(CooperativePrinter{});
  EXPECT_TRUE(SendParamCommand(*job_, 12, payload, nullptr, 0));
  EXPECT_EQ(printer_.OpenCount(), opens + 1);
  EXPECT_NE(job_->hDevice.load(), nullptr);
}

// Without a device the call fails at the opening, before a packet is sent.
TEST_F(ParamCommands, NoPrinterMeansFalse) {
  printer_.SetPresent(false);
  uint8_t payload[kParamPayloadBytes] = {};
  EXPECT_FALSE(SendParamCommand(*job_, 8, payload, nullptr, 0));
  EXPECT_TRUE(printer_.Messages().empty());
}

using WaveCommands = LinkFixture;

// A packet has four header bytes, here the kind 6 and the argument 3, which leaves room for 60
// data bytes. The other 40 are dropped and the call still succeeds.
TEST_F(WaveCommands, HundredBytesAreCutToSixty) {
  printer_.SetResponder([](const HostMessage&, FakeUsbPrinter& p) {
    p.QueueReply(ReplyWords({1, 1, 0, 0}));  // not a waveform reply: dropped
    p.QueueReply(ReplyWords({6, 1, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0x1111}));
  });
  std::array<uint8_t, 100> data;
  std::iota(data.begin(), data.end(), 1);
  uint8_t reply[10] = {};
  ASSERT_TRUE(SendWaveCommand(*job_, 3, data.data(), 100, reply, sizeof reply));

  const auto messages = printer_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::vector<uint8_t>& packet = messages[0].bytes;
  ASSERT_EQ(packet.size(), kCommandPacketBytes);
  EXPECT_EQ(messages[0].Word(0), 6);
  EXPECT_EQ(messages[0].Word(1), 3);
  EXPECT_TRUE(std::equal(packet.begin() + 4, packet.end(), data.begin()));
  // The reply data begins after the kind and status words, and each word arrives low byte first:
  // 0x1234 becomes 0x34, 0x12.
  const uint8_t expected[10] = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE, 0x11, 0x11};
  EXPECT_TRUE(std::equal(reply, reply + 10, expected));
}

TEST_F(WaveCommands, ShortDataLeavesTheRestZero) {
  std::array<uint8_t, 5> data = {9, 8, 7, 6, 5};
  // A null reply buffer with size 0 is valid when the caller wants only the outcome.
  ASSERT_TRUE(SendWaveCommand(*job_, 4, data.data(), 5, nullptr, 0));
  const std::vector<uint8_t> packet = printer_.Messages().at(0).bytes;
  EXPECT_TRUE(std::equal(data.begin(), data.end(), packet.begin() + 4));
  // Four header bytes and five data bytes end at index 8, so zeros must follow from index 9.
  for (size_t i = 9; i < packet.size(); ++i) EXPECT_EQ(packet[i], 0) << i;
}

TEST_F(WaveCommands, RefusedReplyFailsAndKeepsTheDeviceOpen) {
  printer_.SetResponder([](const HostMessage&, FakeUsbPrinter& p) {
    // The data words are 1 and not 0, so that a copy made in spite of status 2 would change the
    // zeroed reply buffer.
    p.QueueReply(ReplyWords({6, 2, 1, 1, 1, 1, 1}));
  });
  uint8_t reply[10] = {};
  EXPECT_FALSE(SendWaveCommand(*job_, 4, nullptr, 0, reply, sizeof reply));
  EXPECT_NE(job_->hDevice.load(), nullptr);
  for (uint8_t b : reply) EXPECT_EQ(b, 0);
}

using LinkChecks = LinkFixture;

TEST_F(LinkChecks, AllZeroRepliesAreReadPastUntilAnAnswer) {
  struct Case {
    std::vector<std::vector<uint8_t>> replies;
    bool expected;
  };
  // A reply is passed over when its first two words are zero, even if a later word is not, as in
  // 0, 0, 5. The first other reply counts as an answer whatever its kind: 3, 0 is accepted
  // although the check sent kind 10.
  const Case cases[] = {
      {{ReplyWords({10, 1})}, true},
      {{ReplyWords({0, 0, 5}), ReplyWords({0, 0}), ReplyWords({3, 0})}, true},
      {{ReplyWords({0, 0})}, false},  // then nothing more: the read fails
      {{}, false},
  };
  ASSERT_TRUE(OpenDevice());
  for (const Case& c : cases) {
    printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
      EXPECT_EQ(cmd.Kind(), 10);
      for (const auto& r : c.replies) p.QueueReply(r);
    });
    EXPECT_EQ(LinkCheck(job_->hDevice.load()), c.expected);
    // Shows that the skipped replies were really read. One left behind would be taken for the
    // answer in the next case.
    EXPECT_EQ(printer_.QueuedPackets(), 0u);
  }
  EXPECT_FALSE(LinkCheck(nullptr));
}

using ParamChannelOverUsb = LinkFixture;

// Runs the parameter functions through the real USB channel: a read fills the block, one byte is
// changed, and the save must send just that difference followed by a commit.
TEST_F(ParamChannelOverUsb, ReadAndSaveReachThePrinter) {
  std::vector<uint8_t> stored = WithData({}, kParameterBlockBytes, 11);
  std::vector<std::vector<uint8_t>> writes;
  printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
    const uint16_t code = cmd.Word(2);
    // Code 8 is the read and returns the stored block. Other codes are recorded as writes and
    // acknowledged with their own code, since a reply with a different code would be skipped.
    if (code == 8) {
      std::vector<uint8_t> reply = ReplyWords({8, 1, 0, 0});
      reply.insert(reply.end(), stored.begin(), stored.end());
      p.QueueReply(reply);
    } else {
      writes.push_back(cmd.bytes);
      p.QueueReply(ReplyWords({code, 1, 0, 0}));
    }
  });
  UsbParamChannel channel(*job_);
  ScopedParamChannel scoped(channel);
  PrinterParameters block{};
  ASSERT_TRUE(ReadParameters(block, *job_));
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), block.raw));

  uint8_t snapshot[kParameterBlockBytes];
  // The snapshot must be taken before the change, because the save finds what to send by comparing
  // the block with it.
  CopyParametersOut(block, snapshot);
  // Adding 1 with wrap-around always gives a different byte. Here the stored value is 11 + 200 * 3
  // = 611, which is 99 as a byte, so 100 is sent.
  block.raw[200] = static_cast<uint8_t>(block.raw[200] + 1);
  uint32_t count = 0;
  ASSERT_EQ(SaveParametersByDifference(block, snapshot, count, *job_), kSaveDone);
  EXPECT_EQ(count, 1u);
  // Two packets for a count of 1: the count covers changed bytes and leaves out the commit.
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0][4], 9);  // code 9
  EXPECT_EQ(writes[0][6], 2);  // one pair + 1
  // A pair is the index in the block followed by the new value.
  EXPECT_EQ(writes[0][8], 200);
  EXPECT_EQ(writes[0][9], block.raw[200]);
  EXPECT_EQ(writes[1][4], 12);  // commit
}

}  // namespace
}  // namespace velmora::test
