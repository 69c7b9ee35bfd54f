/*
 * Sends messages to a scripted device and checks the written bytes word by word. A message is cut
 * into frames with a 16-word header: short frames of 64 words go out one per write, long frames
 * lie 4096 words apart with up to seven in a write. The frames of a message share one value of the
 * global MessageSequence, which advances when the send succeeds and stays put when it fails. Tests
 * that check it therefore set it first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/word_sum.h"
#include "platform/clock.h"
#include "transport_fixture.h"

namespace velmora::testing {
namespace {

constexpr uint16_t kSync[7] = {0xABCD, 0xEC38, 0xB92B, 0x7CAE, 0x9899, 0xC2F0, 0xDC35};

// The fields follow header words 7 to 14 in order, and the tests fill them by position, so
// changing their order changes what is checked. Sync words and checksum are left to ExpectHeader.
struct FrameHeader {
  uint16_t kind, position, sequence, index, word11, count;
  uint32_t total;
};

// Checks the 16 header words of the frame that starts at word `at` of `transfer`.
void ExpectHeader(const std::vector<uint8_t>& transfer, size_t at, const FrameHeader& want) {
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(WordAt(transfer, at + i), kSync[i]) << "sync word " << i;
  EXPECT_EQ(WordAt(transfer, at + 7), want.kind);
  EXPECT_EQ(WordAt(transfer, at + 8), want.position) << "frame " << want.index;
  EXPECT_EQ(WordAt(transfer, at + 9), want.sequence);
  EXPECT_EQ(WordAt(transfer, at + 10), want.index);
  EXPECT_EQ(WordAt(transfer, at + 11), want.word11);
  EXPECT_EQ(WordAt(transfer, at + 12), want.count);
  // The total takes two words, high half first: 32512 words are stored as 0 and 0x7F00.
  EXPECT_EQ(WordAt(transfer, at + 13), want.total >> 16);
  EXPECT_EQ(WordAt(transfer, at + 14), want.total & 0xFFFF);
  // The checksum covers the 15 header words before it and no data. `at` counts words, hence the
  // doubling to get a byte offset.
  EXPECT_EQ(WordAt(transfer, at + 15), WordSum(transfer.data() + 2 * at, 15));
}

// The range is in words and excludes `to`. An empty range passes, which is what a completely
// filled short frame gives: 16 + 47 = 63.
bool ZeroWords(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (WordAt(bytes, i) != 0) return false;
  }
  return true;
}

using SendMessageTest = TransportTest;

TEST_F(SendMessageTest, CommandPacketBecomesOneShortFrame) {
  auto handle = Handle();
  MessageSequence = 0x1234;
  const std::vector<uint8_t> packet = Pattern(32, 9);

  ASSERT_TRUE(SendMessage(handle.get(), packet.data(), packet.size(), FrameKind::Short));

  ASSERT_EQ(device_->writes.size(), 1u);
  const auto& frame = device_->writes[0];
  EXPECT_EQ(frame.pipe, kPipeBulkOut);
  ASSERT_EQ(frame.bytes.size(), 128u);
  // Word 11 is 47, the data capacity of a short frame, although only 32 words are carried. The
  // real length is in the total.
  ExpectHeader(frame.bytes, 0, {kKindShortFrames, kFrameOnly, 0x1234, 0, 47, 1, 32});
  EXPECT_EQ(std::vector<uint8_t>(frame.bytes.begin() + 32, frame.bytes.begin() + 96), packet);
  // The data ends at word 16 + 32 = 48. The rest up to word 62 is padding, and word 63 holds the
  // sum of all the words before it.
  EXPECT_TRUE(ZeroWords(frame.bytes, 48, 63));
  EXPECT_EQ(WordAt(frame.bytes, 63), WordSum(frame.bytes.data(), 63));
  EXPECT_EQ(MessageSequence.load(), 0x1235);
}

// The positions give both the number of frames expected and their order.
struct ShortCase {
  size_t words;
  std::vector<uint16_t> positions;
};

// Lets GoogleTest print a failing case by its size.
void PrintTo(const ShortCase& c, std::ostream* os) {
  *os << c.words << " words";
}

class ShortFramesTest : public TransportTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortFramesTest, SplitsIntoFramesOf47Words) {
  const ShortCase& c = GetParam();
  auto handle = Handle();
  MessageSequence = 700;
  const std::vector<uint8_t> data = Pattern(c.words, static_cast<uint16_t>(c.words));

  ASSERT_TRUE(SendMessage(handle.get(), data.data(), data.size(), FrameKind::Short));

  ASSERT_EQ(device_->writes.size(), c.positions.size());
  std::vector<uint8_t> carried;
  for (size_t f = 0; f < c.positions.size(); ++f) {
    const auto& frame = device_->writes[f].bytes;
    ASSERT_EQ(frame.size(), 128u);
    // Only position and index change from frame to frame. Kind, sequence, word 11, frame count and
    // total are repeated in each header.
    ExpectHeader(frame, 0,
                 {kKindShortFrames, c.positions[f], 700, static_cast<uint16_t>(f), 47,
                  static_cast<uint16_t>(c.positions.size()), static_cast<uint32_t>(c.words)});
    // Data words in this frame: 95 words split into 47, 47 and 1.
    const size_t n = std::min<size_t>(47, c.words - 47 * f);
    carried.insert(carried.end(), frame.begin() + 32, frame.begin() + 32 + 2 * n);
    // A short frame keeps its full 128 bytes, so the unused words of the last one must be zero.
    EXPECT_TRUE(ZeroWords(frame, 16 + n, 63)) << "frame " << f;
    EXPECT_EQ(WordAt(frame, 63), WordSum(frame.data(), 63));
  }
  EXPECT_EQ(carried, data);
  EXPECT_EQ(MessageSequence.load(), 701);
}

// The sizes lie around the frame limits: 47 and 94 words fill their frames, 48 and 95 spill one
// word into another. 200 words need five frames, as 4 * 47 = 188 leaves 12.
INSTANTIATE_TEST_SUITE_P(Sizes, ShortFramesTest,
                         ::testing::Values(ShortCase{1, {kFrameOnly}}, ShortCase{47, {kFrameOnly}},
                                           ShortCase{48, {kFrameFirst, kFrameLast}},
                                           ShortCase{94, {kFrameFirst, kFrameLast}},
                                           ShortCase{95, {kFrameFirst, kFrameMiddle, kFrameLast}},
                                           ShortCase{200,
                                                     {kFrameFirst, kFrameMiddle, kFrameMiddle,
                                                      kFrameMiddle, kFrameLast}}));

TEST_F(SendMessageTest, OneFullLongFrameEndsBehindItsData) {
  auto handle = Handle();
  MessageSequence = 5;
  const std::vector<uint8_t> data = Pattern(4064, 3);

  ASSERT_TRUE(SendMessage(handle.get(), data.data(), data.size(), FrameKind::Long));

  ASSERT_EQ(device_->writes.size(), 1u);
  const auto& transfer = device_->writes[0].bytes;
  // The last frame ends right behind its data, at 4080 words and not 4096, with no checksum after
  // the data.
  ASSERT_EQ(transfer.size(), 2u * (16 + 4064));
  // In a long frame word 11 is the number of data words less one, so 4064 words give 4063.
  ExpectHeader(transfer, 0, {kKindLongFrames, kFrameOnly, 5, 0, 4063, 1, 4064});
  EXPECT_EQ(std::vector<uint8_t>(transfer.begin() + 32, transfer.end()), data);
  EXPECT_EQ(MessageSequence.load(), 6);
}

TEST_F(SendMessageTest, EightLongFramesGoOutAsOneFullTransferAndOneShortOne) {
  auto handle = Handle();
  MessageSequence = 40;
  const size_t words = 8 * 4064;
  const std::vector<uint8_t> data = Pattern(words, 4);

  ASSERT_TRUE(SendMessage(handle.get(), data.data(), data.size(), FrameKind::Long));

  ASSERT_EQ(device_->writes.size(), 2u);
  const auto& full = device_->writes[0].bytes;
  const auto& last = device_->writes[1].bytes;
  // Seven frames of 4096 words make a full transfer of 28672 words. The eighth starts a new
  // transfer at word 0.
  ASSERT_EQ(full.size(), 2u * 28672);
  ASSERT_EQ(last.size(), 2u * (16 + 4064));
  const uint16_t positions[8] = {kFrameFirst,  kFrameMiddle, kFrameMiddle, kFrameMiddle,
                                 kFrameMiddle, kFrameMiddle, kFrameMiddle, kFrameLast};
  std::vector<uint8_t> carried;
  for (size_t f = 0; f < 8; ++f) {
    const auto& transfer = f < 7 ? full : last;
    // Frame 3, for example, starts at word 12288 of the full transfer.
    const size_t at = f < 7 ? 4096 * f : 0;
    ExpectHeader(transfer, at,
                 {kKindLongFrames, positions[f], 40, static_cast<uint16_t>(f), 4063, 8, words});
    carried.insert(carried.end(), transfer.begin() + 2 * (at + 16),
                   transfer.begin() + 2 * (at + 16 + 4064));
    if (f < 7) {
      // Header and data take 4080 words, which leaves 16 zero words before the next frame starts.
      EXPECT_TRUE(ZeroWords(transfer, at + 16 + 4064, at + 4096)) << "frame " << f;
    }
  }
  EXPECT_EQ(carried, data);
  EXPECT_EQ(MessageSequence.load(), 41);
}

TEST_F(SendMessageTest, PartLastLongFrameSendsOnlyItsData) {
  auto handle = Handle();
  const size_t words = 4064 + 10;
  const std::vector<uint8_t> data = Pattern(words, 5);

  ASSERT_TRUE(SendMessage(handle.get(), data.data(), data.size(), FrameKind::Long));

  ASSERT_EQ(device_->writes.size(), 1u);
  const auto& transfer = device_->writes[0].bytes;
  // The first frame takes its whole 4096 words because another follows it. The last takes only 16
  // + 10, so the transfer is 8244 bytes.
  ASSERT_EQ(transfer.size(), 2u * (4096 + 16 + 10));
  EXPECT_EQ(WordAt(transfer, 8), kFrameFirst);
  EXPECT_TRUE(ZeroWords(transfer, 16 + 4064, 4096));  // the first frame's zero words are sent
  EXPECT_EQ(WordAt(transfer, 4096 + 8), kFrameLast);
  // Ten data words, less one.
  EXPECT_EQ(WordAt(transfer, 4096 + 11), 9);
  EXPECT_EQ(std::vector<uint8_t>(transfer.begin() + 2 * (4096 + 16), transfer.end()),
            std::vector<uint8_t>(data.begin() + 2 * 4064, data.end()));
}

TEST_F(SendMessageTest, FullTransferEndingInAPartFrameCarriesNoWordsOfAnEarlierMessage) {
  auto handle = Handle();
  // This message fills all seven frames with data, so a buffer kept between sends would hold old
  // words exactly where the next message ends early.
  const std::vector<uint8_t> big = Pattern(7 * 4064, 6);
  ASSERT_TRUE(SendMessage(handle.get(), big.data(), big.size(), FrameKind::Long));
  const size_t words = 6 * 4064 + 100;  // seven frames, the last one short
  const std::vector<uint8_t> data = Pattern(words, 7);

  ASSERT_TRUE(SendMessage(handle.get(), data.data(), data.size(), FrameKind::Long));

  ASSERT_EQ(device_->writes.size(), 2u);
  const auto& transfer = device_->writes[1].bytes;
  // Seven frames go out as a full transfer even when the last is only partly used, unlike a
  // shorter transfer, which is cut behind its data.
  ASSERT_EQ(transfer.size(), 2u * 28672);
  EXPECT_EQ(WordAt(transfer, 6 * 4096 + 8), kFrameLast);
  EXPECT_EQ(WordAt(transfer, 6 * 4096 + 11), 99);
  // The data ends at word 24576 + 16 + 100 = 24692. Everything from there to word 28672 must have
  // been cleared.
  EXPECT_TRUE(ZeroWords(transfer, 6 * 4096 + 16 + 100, 7 * 4096));
}

TEST_F(SendMessageTest, ZeroWordsSendNothingAndStillCount) {
  auto handle = Handle();
  for (int kind : {0, 1}) {
    MessageSequence = 10;
    const uint8_t odd = 0x55;
    // One byte is half a word, so the length rounds down to 0 words. The call succeeds without a
    // write and still uses up a sequence value.
    EXPECT_TRUE(SendMessage(handle.get(), &odd, 1, static_cast<FrameKind>(kind)))
        << "kind " << kind;
    EXPECT_EQ(MessageSequence.load(), 11) << "kind " << kind;
  }
  EXPECT_TRUE(device_->writes.empty());
}

TEST_F(SendMessageTest, OddLastByteIsNotSent) {
  auto handle = Handle();
  // Seven bytes with the one added below, of which three whole words are sent.
  std::vector<uint8_t> data = Pattern(3, 8);
  data.push_back(0xEE);

  ASSERT_TRUE(SendMessage(handle.get(), data.data(), data.size(), FrameKind::Short));

  ASSERT_EQ(device_->writes.size(), 1u);
  const auto& frame = device_->writes[0].bytes;
  EXPECT_EQ(WordAt(frame, 14), 3);
  EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 32, frame.begin() + 38),
            std::vector<uint8_t>(data.begin(), data.begin() + 6));
  // The word behind the data must be zero, which shows that the odd 0xEE did not slip into the
  // padding.
  EXPECT_EQ(WordAt(frame, 19), 0);
}

TEST_F(SendMessageTest, UnknownKindLogsAndSendsNothing) {
  auto handle = Handle();
  MessageSequence = 3;
  const std::vector<uint8_t> data = Pattern(32);

  // A kind other than short or long is refused before anything is written, so the sequence must
  // not move.
  EXPECT_FALSE(SendMessage(handle.get(), data.data(), data.size(), static_cast<FrameKind>(2)));

  EXPECT_TRUE(device_->writes.empty());
  EXPECT_EQ(MessageSequence.load(), 3);
  EXPECT_EQ(LogCount("Tx未定义数据类型:2\r\n"), 1);
}

TEST_F(SendMessageTest, SequenceWrapsAndIsTheSameInEveryFrame) {
  auto handle = Handle();
  // The largest 16-bit value. All three frames must carry it, and the step after the send wraps to
  // 0.
  MessageSequence = 0xFFFF;
  const std::vector<uint8_t> data = Pattern(95);

  ASSERT_TRUE(SendMessage(handle.get(), data.data(), data.size(), FrameKind::Short));

  for (const auto& write : device_->writes) EXPECT_EQ(WordAt(write.bytes, 9), 0xFFFF);
  EXPECT_EQ(MessageSequence.load(), 0);
}

struct FailureCase {
  // Cast to FrameKind: 0 sends short frames, 1 sends long ones.
  int kind;
  size_t words;
  // Counted from 0, so 1 lets the first write pass and fails the second.
  int failingWrite;
  const char* line;  // logged besides "Tx error:5\n"
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << "kind " << c.kind << ", " << c.words << " words, write " << c.failingWrite << " fails";
}

class SendFailureTest : public TransportTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SendFailureTest, FailedWriteEndsTheMessageAndLeavesTheSequence) {
  const FailureCase& c = GetParam();
  auto handle = Handle();
  device_->failWriteNumber = c.failingWrite;
  device_->writeError = EIO;
  MessageSequence = 77;
  const std::vector<uint8_t> data = Pattern(c.words);

  EXPECT_FALSE(SendMessage(handle.get(), data.data(), data.size(), static_cast<FrameKind>(c.kind)));

  // The failing write is recorded too, hence the + 1. A higher count would mean that sending went
  // on after the failure.
  EXPECT_EQ(device_->writes.size(), static_cast<size_t>(c.failingWrite + 1));
  // An unchanged sequence means the next message goes out under the same number.
  EXPECT_EQ(MessageSequence.load(), 77);
  EXPECT_EQ(LogCount("Tx error:5\n"), 1);
  if (c.line[0] != '\0') {
    EXPECT_EQ(LogCount(c.line), 1) << LogText();
  }
}

// Short frames log only the write error. For long ones the numbers are the last frame in the
// failed transfer and the frame count: eight frames fail as 7/8 in the full transfer and as 8/8 in
// the one that ends the message, which also gets the "Last" prefix.
INSTANTIATE_TEST_SUITE_P(Writes, SendFailureTest,
                         ::testing::Values(FailureCase{0, 32, 0, ""}, FailureCase{0, 95, 1, ""},
                                           FailureCase{1, 8 * 4064, 0, "数据发送异常:7/8\n"},
                                           FailureCase{1, 8 * 4064, 1, "Last数据发送异常:8/8\n"},
                                           FailureCase{1, 100, 0, "Last数据发送异常:1/1\n"}));

TEST_F(SendMessageTest, WithoutADeviceTheMessageFails) {
  const std::vector<uint8_t> data = Pattern(32);
  MessageSequence = 9;
  // Without a device the send fails before the sequence moves, as with any failed write.
  EXPECT_FALSE(SendMessage(nullptr, data.data(), data.size(), FrameKind::Short));
  EXPECT_FALSE(UsbWrite(nullptr, data.data(), 32));
  EXPECT_EQ(MessageSequence.load(), 9);
}

TEST_F(SendMessageTest, SlowTransferIsLoggedWithItsDuration) {
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  auto handle = Handle();
  const std::vector<uint8_t> data = Pattern(32);
  uint32_t delay = 100;
  // Captures `delay` by reference, so changing it below alters how long the next transfer seems to
  // take. The clock is virtual and no real time is spent waiting.
  device_->duringTransfer = [&] { clock.Advance(delay); };

  ASSERT_TRUE(UsbWrite(handle.get(), data.data(), 32));
  // A duration of 100 is still quiet and 150 is reported, so the limit lies at 100 or between the
  // two.
  EXPECT_EQ(LogText().find("hold:"), std::string::npos);
  delay = 150;
  ASSERT_TRUE(UsbWrite(handle.get(), data.data(), 32));
  EXPECT_EQ(LogCount("hold:150\r\n"), 1);
}

}  // namespace
}  // namespace velmora::testing
