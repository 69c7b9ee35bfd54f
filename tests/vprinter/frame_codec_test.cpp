// Taking the host's transfers apart: what a well-formed message gives, and how each broken frame
// is recognised.
#include "vprinter/frame_codec.h"

#include <gtest/gtest.h>

#include <functional>

#include "vprinter/host_frames.h"

namespace velmora::vprinter::test {
namespace {

// Packs a Pattern message into host transfers, runs them through a FrameAssembler and compares the
// messages and violations that come out. TakeAll feeds one assembler the whole list, since a
// message may spread over several transfers. WellFormed expects the same bytes back without
// violations, while Broken spoils the packed transfers first and expects one violation of a given
// kind. The reply test goes the other way and takes the printer's packets apart field by field.
// The i >> 8 term makes blocks 256 bytes apart differ, so data put together in the wrong order
// shows up.
std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
  std::vector<uint8_t> b(bytes);
  for (size_t i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}

struct Taken {
  std::vector<ReceivedMessage> messages;
  std::vector<Violation> violations;
};

// The assembler keeps a half-received message between calls, so one instance has to see the whole
// list; a new one for each transfer would find later frames without their first.
Taken TakeAll(const std::vector<std::vector<uint8_t>>& transfers) {
  FrameAssembler assembler;
  Taken t;
  for (const auto& transfer : transfers) assembler.Take(transfer, t.messages, t.violations);
  return t;
}

// Lengths are in 16-bit words. A short frame is a transfer of its own, while a long-frame transfer
// holds up to seven frames, so the expected number of transfers depends on both fields before it.
struct WellFormedCase {
  const char* name;
  bool longFrames;
  size_t words;
  size_t transfers;
};

class WellFormed : public ::testing::TestWithParam<WellFormedCase> {};

TEST_P(WellFormed, GiveTheMessageBackWithoutViolations) {
  const WellFormedCase& c = GetParam();
  const std::vector<uint8_t> message = Pattern(c.words * 2, 3);
  const auto transfers = c.longFrames ? LongTransfers(message, 77) : ShortFrames(message, 77);
  // Checks the helper's packing first, so that a wrong split is not mistaken for an assembler
  // fault.
  ASSERT_EQ(transfers.size(), c.transfers);
  const Taken t = TakeAll(transfers);
  EXPECT_TRUE(t.violations.empty())
      << (t.violations.empty() ? "" : t.violations[0].kind + ": " + t.violations[0].detail);
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0].longFrames, c.longFrames);
  EXPECT_EQ(t.messages[0].sequence, 77);
  EXPECT_EQ(t.messages[0].bytes, message);
}

// The sizes sit on the packing limits. Short frames carry 47 words, so 94 words fill two and 95
// need a third. Long frames carry 4064 words, seven frames to a transfer: an eighth opens a second
// transfer, and 4064 * 14 + 1 words give 15 frames, sent as 7 + 7 + 1.
INSTANTIATE_TEST_SUITE_P(Frames, WellFormed,
                         ::testing::Values(WellFormedCase{"CommandPacket", false, 32, 1},
                                           WellFormedCase{"TwoShortFrames", false, 94, 2},
                                           WellFormedCase{"ThreeShortFrames", false, 95, 3},
                                           WellFormedCase{"OneLongFrame", true, 4064, 1},
                                           WellFormedCase{"ShortLastSlot", true, 4064 * 2 + 5, 1},
                                           WellFormedCase{"SevenFullSlots", true, 4064 * 7, 1},
                                           WellFormedCase{"EightSlots", true, 4064 * 8, 2},
                                           WellFormedCase{"FifteenSlots", true, 4064 * 14 + 1, 3}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(FrameAssembler, StaleBytesBehindTheLastFrameOfAFullTransferAreNotChecked) {
  // Seven frames, the last one short: the whole 57,344-byte buffer goes out, with whatever an
  // earlier message left behind the last frame's zero words.
  const std::vector<uint8_t> message = Pattern((4064 * 6 + 100) * 2, 9);
  auto transfers = LongTransfers(message, 5);
  ASSERT_EQ(transfers.size(), 1u);
  ASSERT_EQ(transfers[0].size(), 57344u);
  // The seventh frame starts at 6 * 8192 = 49152. Its 32-byte header, 200 data bytes and 32 zero
  // bytes end at 49416, and the noise runs from there to 57344. Starting earlier would spoil the
  // zero words that belong to the frame.
  std::fill(transfers[0].begin() + 6 * 8192 + 32 + 200 + 32, transfers[0].end(), 0xA5);
  const Taken t = TakeAll(transfers);
  EXPECT_TRUE(t.violations.empty());
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0].bytes, message);
}

struct BrokenCase {
  const char* name;
  bool longFrames;
  size_t words;
  std::function<void(std::vector<std::vector<uint8_t>>&)> spoil;
  const char* kind;
  // True when the fault is recorded but exactly one message still comes out; false when none does.
  bool messageSurvives;
};

// Rewrites header word `w` of the frame at `at` and fixes the header sum (and word 63 of a
// short frame) so that only the field is wrong.
void SetWord(std::vector<uint8_t>& f, size_t at, size_t w, uint16_t v, bool shortFrame) {
  Put16(f, at + 2 * w, v);
  // Word 15 holds the 16-bit sum of words 0 to 14, so it can only be redone once the new value is
  // in place.
  Put16(f, at + 30, Sum16(f, at, 15));
  // Word 63 sums words 0 to 62, word 15 among them, so this has to follow the header sum. It
  // counts from byte 0 because a short frame fills its transfer alone.
  if (shortFrame) Put16(f, 126, Sum16(f, 0, 63));
}

class Broken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(Broken, IsRecordedUnderItsKind) {
  const BrokenCase& c = GetParam();
  const std::vector<uint8_t> message = Pattern(c.words * 2, 1);
  auto transfers = c.longFrames ? LongTransfers(message, 40) : ShortFrames(message, 40);
  c.spoil(transfers);
  const Taken t = TakeAll(transfers);
  // Counts this kind alone, because one spoiled frame can bring violations of other kinds with it,
  // for example when the frames behind it no longer have a first.
  EXPECT_EQ(CountKind(t.violations, c.kind), 1u)
      << (t.violations.empty() ? "none" : t.violations[0].kind);
  EXPECT_EQ(t.messages.size(), c.messageSurvives ? 1u : 0u);
}

// Several values are wrong only against the rest of the header: a short frame states 47 in word 11
// even for 32 words of data, a long frame of 100 words states 99, and 94 words need two short
// frames, not three.
INSTANTIATE_TEST_SUITE_P(
    Frames, Broken,
    ::testing::Values(
        BrokenCase{"SyncWord", false, 32, [](auto& tr) { tr[0][4] ^= 1; }, "frame-sync", false},
        BrokenCase{"HeaderSum", false, 32, [](auto& tr) { tr[0][30] ^= 1; }, "header-sum", false},
        BrokenCase{"Word63", false, 32, [](auto& tr) { tr[0][127] ^= 1; }, "frame-sum", false},
        BrokenCase{"DataBitWithoutSums", false, 32, [](auto& tr) { tr[0][40] ^= 1; }, "frame-sum",
                   false},
        BrokenCase{"Word11", false, 32, [](auto& tr) { SetWord(tr[0], 0, 11, 32, true); },
                   "short-frame-word11", true},
        BrokenCase{"Position", false, 32, [](auto& tr) { SetWord(tr[0], 0, 8, 0xF001, true); },
                   "frame-position", true},
        BrokenCase{"FrameCount", false, 94, [](auto& tr) { SetWord(tr[0], 0, 12, 3, true); },
                   "frame-count", false},
        BrokenCase{"Padding", false, 32,
                   [](auto& tr) {
                     // The 64 data bytes end at byte 96, so byte 100 lies in the padding.
                     tr[0][100] = 1;
                     // With word 63 redone the frame sum holds again, which leaves the padding as
                     // the one thing wrong.
                     Put16(tr[0], 126, Sum16(tr[0], 0, 63));
                   },
                   "frame-padding", true},
        BrokenCase{"ShortFrameSize", false, 32, [](auto& tr) { tr[0].resize(126); },
                   "short-frame-size", false},
        BrokenCase{"SecondFrameSequence", false, 94,
                   [](auto& tr) { SetWord(tr[1], 0, 9, 41, true); }, "frame-out-of-step", false},
        BrokenCase{"MissingFirstFrame", false, 94, [](auto& tr) { tr.erase(tr.begin()); },
                   "frame-without-first", false},
        BrokenCase{"InterruptedMessage", false, 95,
                   [](auto& tr) {
                     auto again = ShortFrames(std::vector<uint8_t>(64, 2), 41);
                     // The 95 words made three frames. Without the third, the frame with sequence
                     // 41 arrives while message 40 is still open, and the message that survives is
                     // the new one-frame message.
                     tr.erase(tr.begin() + 2);
                     tr.push_back(again[0]);
                   },
                   "message-interrupted", true},
        BrokenCase{"LongWord11", true, 100, [](auto& tr) { SetWord(tr[0], 0, 11, 100, false); },
                   "long-frame-word11", false},
        BrokenCase{"LongTrailingZeros", true, 4064 + 100,
                   [](auto& tr) { tr[0][32 + 8128 + 5] = 9; }, "frame-padding", true},
        BrokenCase{"LastFrameFollowedByZeroWords", true, 100,
                   [](auto& tr) { tr[0].resize(tr[0].size() + 32); }, "long-transfer-size", true},
        BrokenCase{"LongTransferCutShort", true, 100,
                   [](auto& tr) { tr[0].resize(tr[0].size() - 2); }, "long-transfer-size", false},
        BrokenCase{"LongTransferTooLong", true, 100,
                   [](auto& tr) { tr[0].resize(tr[0].size() + 64); }, "long-transfer-size", true},
        BrokenCase{"PartialMiddleTransfer", true, 4064 * 8,
                   [](auto& tr) { tr[0].resize(8192 * 6); }, "long-transfer-size", false},
        BrokenCase{"LongKindInShortFrame", false, 32,
                   [](auto& tr) { SetWord(tr[0], 0, 7, 0x1234, true); }, "frame-kind", false}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(FrameAssembler, ResetDropsAHalfReceivedMessage) {
  const auto frames = ShortFrames(Pattern(95 * 2, 4), 8);
  FrameAssembler assembler;
  Taken t;
  assembler.Take(frames[0], t.messages, t.violations);
  EXPECT_TRUE(assembler.Assembling());
  assembler.Reset();
  // Frame 1 would have continued the message; after the reset it counts as a frame without a
  // first.
  assembler.Take(frames[1], t.messages, t.violations);
  EXPECT_TRUE(t.messages.empty());
  EXPECT_EQ(CountKind(t.violations, "frame-without-first"), 1u);
}

TEST(ReplyPackets, CarryAtMost48WordsEachWithPositionsAndCounts) {
  struct Case {
    size_t bytes;
    std::vector<uint16_t> positions;
    std::vector<uint16_t> words;
  };
  // An empty reply still takes one packet. 97 bytes round up to 49 words, split 48 + 1, and 260
  // bytes are 130 words, split 48 + 48 + 34.
  const Case cases[] = {
      {0, {0xF008}, {0}},
      {16, {0xF008}, {8}},
      {96, {0xF008}, {48}},
      {97, {0xF001, 0xF002}, {48, 1}},
      {260, {0xF001, 0xF004, 0xF002}, {48, 48, 34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::vector<uint8_t> message = Pattern(c.bytes, 11);
    const auto packets = BuildReplyPackets(message, 300);
    ASSERT_EQ(packets.size(), c.positions.size());
    std::vector<uint8_t> back;
    for (size_t i = 0; i < packets.size(); ++i) {
      std::vector<uint8_t> p(packets[i].begin(), packets[i].end());
      EXPECT_EQ(Get16(p, 16), c.positions[i]);
      EXPECT_EQ(Get16(p, 22), c.words[i]);
      EXPECT_EQ(Get16(p, 20), i);
      EXPECT_EQ(Get16(p, 24), packets.size());
      EXPECT_EQ(Get16(p, 28), (c.bytes + 1) / 2);
      EXPECT_EQ(Get16(p, 30), Sum16(p, 0, 15));
      back.insert(back.end(), p.begin() + 32, p.begin() + 32 + c.words[i] * 2);
    }
    // Packets carry whole words, so 97 bytes come back as 98; the extra byte is cut off before
    // comparing.
    back.resize(c.bytes);
    EXPECT_EQ(back, message);
  }
}

}  // namespace
}  // namespace velmora::vprinter::test
