// Writing the block back to the printer by difference.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "params/fake_printer.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"

namespace velmora {
namespace {

using test::FakePrinter;

// A block with a recognisable pattern, stored in the printer and read into memory.
class SaveByDifference : public ::testing::Test {
 protected:
  void SetUp() override {
    // Multiplying by the odd number 7 gives each of the 252 offsets a different byte value modulo
    // 256, so a byte stored at a wrong offset shows up in the comparisons.
    for (size_t i = 0; i < kParameterBlockBytes; ++i)
      original_.raw[i] = static_cast<uint8_t>(i * 7 + 3);
    printer_.Load(original_);
    job_ = new PrintJob;
    ClearJob(*job_);
    ASSERT_TRUE(ReadParameters(block_, *job_));
    // The save finds the changed bytes by comparing block_ with this copy, so it must be taken
    // after the read and before a test edits block_.
    CopyParametersOut(block_, snapshot_);
    // The read above is logged as well. Clearing it lets codes() start at the first command of the
    // save.
    printer_.ClearLog();
  }
  void TearDown() override { delete job_; }

  // A byte and its complement differ whatever the value, so each call makes a real difference. A
  // second call for the same offset would undo the first.
  void Change(size_t offset) { block_.raw[offset] = static_cast<uint8_t>(~block_.raw[offset]); }

  PrinterParameters original_{};
  FakePrinter printer_;
  // Declared after printer_ because its initializer refers to it. Members are destroyed in reverse
  // order, so the channel also goes before the printer.
  ScopedParamChannel channel_{printer_};
  PrintJob* job_ = nullptr;
  PrinterParameters block_{};
  uint8_t snapshot_[kParameterBlockBytes] = {};
};

TEST_F(SaveByDifference, NoChangeSendsNothingAndLeavesTheCount) {
  // An arbitrary non-zero value, so that a save that wrote 0 here would be noticed.
  uint32_t count = 12345;
  EXPECT_EQ(SaveParametersByDifference(block_, snapshot_, count, *job_), kSaveNoChange);
  EXPECT_TRUE(printer_.sent().empty());
  EXPECT_EQ(count, 12345u);
}

TEST_F(SaveByDifference, OneChangedByteMakesOnePayloadAndACommit) {
  // Offset 100 was read as 0xBF (100 * 7 + 3 = 703, modulo 256), so 0x5A is a difference.
  block_.raw[100] = 0x5A;
  uint32_t count = 0;
  ASSERT_EQ(SaveParametersByDifference(block_, snapshot_, count, *job_), kSaveDone);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(printer_.codes(), (std::vector<uint8_t>{9, 12}));
  // Byte 0 is the command code, byte 2 the number of pairs plus one, byte 3 the sum of the values,
  // and (offset, value) pairs follow from byte 4. With a single pair the sum equals the value, so
  // 0x5A appears twice.
  std::array<uint8_t, kParamPayloadBytes> expected{};
  expected[0] = 9;
  expected[2] = 2;
  expected[3] = 0x5A;
  expected[4] = 100;
  expected[5] = 0x5A;
  EXPECT_EQ(printer_.sent()[0].payload, expected);
  std::array<uint8_t, kParamPayloadBytes> commit{};
  commit[0] = 12;
  EXPECT_EQ(printer_.sent()[1].payload, commit);
}

// The payloads of a save with the given changed offsets, and what the printer holds after it.
struct SplitCase {
  const char* name;
  std::vector<size_t> offsets;
  // One entry for each code 9 payload; the entries must add up to offsets.size().
  std::vector<size_t> pairsPerPayload;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SaveSplit : public SaveByDifference, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SaveSplit, PairsFillPayloadsOfTwentyFiveInOffsetOrder) {
  const SplitCase& c = GetParam();
  for (size_t offset : c.offsets) Change(offset);
  uint32_t count = 0;
  ASSERT_EQ(SaveParametersByDifference(block_, snapshot_, count, *job_), kSaveDone);
  EXPECT_EQ(count, c.offsets.size());

  // One command 9 per payload, then a single 12 for the whole save, however many payloads there
  // were.
  std::vector<uint8_t> codes(c.pairsPerPayload.size(), 9);
  codes.push_back(12);
  ASSERT_EQ(printer_.codes(), codes);

  size_t next = 0;  // index into c.offsets, which are ascending
  for (size_t p = 0; p < c.pairsPerPayload.size(); ++p) {
    const auto& payload = printer_.sent()[p].payload;
    const size_t pairs = c.pairsPerPayload[p];
    EXPECT_EQ(payload[2], pairs + 1) << "payload " << p;
    // Eight bits wide on purpose: the sum in the payload wraps modulo 256.
    uint8_t sum = 0;
    for (size_t i = 0; i < pairs; ++i, ++next) {
      EXPECT_EQ(payload[4 + 2 * i], c.offsets[next]) << "payload " << p << " pair " << i;
      EXPECT_EQ(payload[5 + 2 * i], block_.raw[c.offsets[next]]);
      sum = static_cast<uint8_t>(sum + payload[5 + 2 * i]);
    }
    EXPECT_EQ(payload[3], sum);
    // Unused pair places must be zero. In a short last payload, nothing may remain from the full
    // one before it.
    for (size_t b = 4 + 2 * pairs; b < kParamPayloadBytes; ++b) {
      EXPECT_EQ(payload[b], 0) << "payload " << p << " byte " << b;
    }
  }
  // Fails if the pair counts of the case cover fewer offsets than were changed.
  EXPECT_EQ(next, c.offsets.size());
  EXPECT_EQ(0, std::memcmp(printer_.stored.data(), block_.raw, kParameterBlockBytes));
}

// Gives n ascending offsets. Range(2, 26, 9) runs from 2 to 2 + 25 * 9 = 227; results used as
// offsets must stay below 252.
std::vector<size_t> Range(size_t first, size_t n, size_t step) {
  std::vector<size_t> v;
  for (size_t i = 0; i < n; ++i) v.push_back(first + i * step);
  return v;
}

// The sizes lie around multiples of 25: 25 fills one payload, 26 and 51 spill one pair into the
// next, and 252 makes ten full payloads and one of 2.
INSTANTIATE_TEST_SUITE_P(Cases, SaveSplit,
                         ::testing::Values(SplitCase{"FirstAndLastOffset", {0, 251}, {2}},
                                           SplitCase{"TwentyFive", Range(3, 25, 9), {25}},
                                           SplitCase{"TwentySix", Range(2, 26, 9), {25, 1}},
                                           SplitCase{"FiftyOne", Range(0, 51, 4), {25, 25, 1}},
                                           SplitCase{"AllBytes",
                                                     Range(0, 252, 1),
                                                     {25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 2}}),
                         [](const ::testing::TestParamInfo<SplitCase>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(SaveByDifference, FailedWriteStopsAndSkipsTheCommit) {
  // Sixty changes would need payloads of 25, 25 and 10 pairs. The second one fails, so two 9s in
  // the log show that the third was not sent.
  for (size_t offset : Range(0, 60, 4)) Change(offset);
  printer_.FailCommand(2);
  uint32_t count = 777;
  EXPECT_EQ(SaveParametersByDifference(block_, snapshot_, count, *job_), kSaveFailed);
  EXPECT_EQ(printer_.codes(), (std::vector<uint8_t>{9, 9}));
  EXPECT_EQ(count, 777u);
  // Nothing was committed, and the edit stays in memory.
  EXPECT_EQ(0, std::memcmp(printer_.stored.data(), original_.raw, kParameterBlockBytes));
  EXPECT_NE(0, std::memcmp(block_.raw, original_.raw, kParameterBlockBytes));
}

TEST_F(SaveByDifference, FailedLastWriteSkipsTheCommit) {
  Change(17);
  printer_.FailCommand(1);
  uint32_t count = 0;
  EXPECT_EQ(SaveParametersByDifference(block_, snapshot_, count, *job_), kSaveFailed);
  EXPECT_EQ(printer_.codes(), (std::vector<uint8_t>{9}));
}

TEST_F(SaveByDifference, FailedCommitIsAFailedSave) {
  Change(40);
  Change(41);
  // Both changes fit into one payload, so the second command is the commit.
  printer_.FailCommand(2);
  uint32_t count = 777;
  EXPECT_EQ(SaveParametersByDifference(block_, snapshot_, count, *job_), kSaveFailed);
  EXPECT_EQ(printer_.codes(), (std::vector<uint8_t>{9, 12}));
  EXPECT_EQ(count, 777u);
  // The pairs were accepted, yet the stored block is unchanged: only the commit makes them take
  // effect.
  EXPECT_EQ(0, std::memcmp(printer_.stored.data(), original_.raw, kParameterBlockBytes));
}

TEST_F(SaveByDifference, ReadAfterSaveReturnsTheEditedBlock) {
  block_.setWhiteInkRate(55);
  // The two bytes differ, so swapping them between write and read would be seen; the -100 below
  // checks that the sign survives.
  block_.setYPosition(0x1234);
  ASSERT_TRUE(SetStepFine(block_, 2, -100));
  uint32_t count = 0;
  ASSERT_EQ(SaveParametersByDifference(block_, snapshot_, count, *job_), kSaveDone);

  PrinterParameters again{};
  ASSERT_TRUE(ReadParameters(again, *job_));
  EXPECT_EQ(again.whiteInkRate(), 55);
  EXPECT_EQ(again.yPosition(), 0x1234);
  EXPECT_EQ(GetStepFine(again, 2), -100);
  EXPECT_EQ(0, std::memcmp(again.raw, block_.raw, kParameterBlockBytes));
}

TEST(PairChecksum, SumsTheValueBytesWithWrapAround) {
  // Each pair is an offset and its value, and only the values are summed. The fourth adds 0x77 to
  // 0x15, giving 0x8C; its offset 0xEE is left out.
  const uint8_t pairs[] = {1, 0xF0, 2, 0x20, 3, 0x05, 0xEE, 0x77};
  EXPECT_EQ(PairChecksum(pairs, 0), 0);
  EXPECT_EQ(PairChecksum(pairs, 1), 0xF0);
  EXPECT_EQ(PairChecksum(pairs, 3), 0x15);  // 0xF0 + 0x20 + 0x05 = 0x115
  EXPECT_EQ(PairChecksum(pairs, 4), 0x8C);
}

}  // namespace
}  // namespace velmora
