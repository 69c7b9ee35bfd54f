// The scrambled parameter dump of the job log, read back by an independent reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/scramble_key.h"
#include "log/log_test_support.h"

namespace velmora::testing {
namespace {

// ReadDump fills this from the text alone. The bytes include the padding of the last row, so there
// can be more of them than the block had.
struct Dump {
  uint8_t seed = 0;
  uint16_t sum = 0;
  std::vector<uint8_t> bytes;      // unscrambled, as many as the dump shows
  std::vector<size_t> rowLengths;  // hex digits per text row after the seed and sum
};

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;  // lower case is not what the log writes
}

// Reads the dump that starts at `pos` of a log text: the marker line, then rows of upper-case hex
// ended by CR LF, until the text ends or a row is not hex.
std::optional<Dump> ReadDump(const std::string& text, size_t pos) {
  const std::string marker = "@Printer info@\r\n";
  if (text.compare(pos, marker.size(), marker) != 0) return std::nullopt;
  pos += marker.size();
  std::vector<uint8_t> raw;
  Dump dump;
  bool first = true;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    // A row without CR LF makes the whole dump unreadable, so text logged afterwards has to be cut
    // off before the call.
    if (end == std::string::npos) return std::nullopt;
    std::string row = text.substr(pos, end - pos);
    pos = end + 2;
    if (row.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> values;
    for (size_t i = 0; i < row.size(); i += 2) {
      auto hi = HexDigit(row[i]);
      auto lo = HexDigit(row[i + 1]);
      if (!hi || !lo) return std::nullopt;
      values.push_back(static_cast<uint8_t>(*hi << 4 | *lo));
    }
    if (first) {
      // The first row opens with one seed byte and two sum bytes, high byte first. They are not
      // scrambled and are removed here, so a first row of 16 bytes counts as 13.
      if (values.size() < 3) return std::nullopt;
      dump.seed = values[0];
      dump.sum = static_cast<uint16_t>(values[1] << 8 | values[2]);
      values.erase(values.begin(), values.begin() + 3);
      first = false;
    }
    dump.rowLengths.push_back(values.size());
    raw.insert(raw.end(), values.begin(), values.end());
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    // XOR with the same key byte undoes the scrambling. The index runs on across rows and wraps at
    // 255: with seed 0x80, byte 127 uses key byte 0, and seed 0xFF starts at the same place as
    // seed 0.
    dump.bytes.push_back(raw[i] ^ kScrambleKey[(i + dump.seed) % 255]);
  }
  return dump;
}

// The block is added up as little-endian 16-bit words modulo 65536, and an odd last byte is left
// out: {1, 2, 3} gives 0x0201.
uint16_t SumOfWords(const std::vector<uint8_t>& data) {
  unsigned sum = 0;
  for (size_t i = 0; i + 1 < data.size(); i += 2) sum += data[i] + 256u * data[i + 1];
  return static_cast<uint16_t>(sum & 0xFFFF);
}

class DumpTest : public LogFixture {
 protected:
  std::string DumpText(const std::vector<uint8_t>& data, uint32_t tick) {
    // The clock has to move before the dump, since the low byte of its tick becomes the seed.
    clock_.Advance(tick);
    EXPECT_EQ(OpenJobLog(*job_), 0);
    DumpPrinterInfo(*job_, data.data(), data.size());
    std::string text = FileText(job_->logPath);
    const std::string version = "V103(10) \r\n";
    EXPECT_EQ(text.rfind(version, 0), 0u);
    return text.substr(version.size());
  }
};

struct DumpCase {
  size_t length;
  uint32_t tick;
  std::vector<size_t> rows;  // data bytes per text row
};

// The first row holds 13 data bytes and the following ones 16, and a started row is always filled
// up. So 252 bytes show as 13 + 15 * 16 = 253, 29 fit exactly, 30 need a third row, and an empty
// block still gets its first row.
TEST_F(DumpTest, RowsSeedSumAndBytesReadBack) {
  const DumpCase cases[] = {
      {252, 0x00, {13, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16}},
      {252, 0x1FE, {13, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16}},
      {13, 0x37, {13}},
      {14, 0x80, {13, 16}},
      {29, 0x81, {13, 16}},
      {30, 0xFF, {13, 16, 16}},
      {5, 0x10, {13}},
      {0, 0x11, {13}},
  };
  std::mt19937 random(1234);
  for (const DumpCase& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + ", tick " + std::to_string(c.tick));
    std::vector<uint8_t> data(c.length);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    // The expected tick is worked out before DumpText advances the clock by the same amount.
    const uint32_t tick = clock_.TickMs() + c.tick;
    const std::string text = DumpText(data, c.tick);
    auto dump = ReadDump(text, 0);
    ASSERT_TRUE(dump.has_value()) << text;
    EXPECT_EQ(dump->seed, tick & 0xFF);
    EXPECT_EQ(dump->sum, SumOfWords(data));
    EXPECT_EQ(dump->rowLengths, c.rows);
    ASSERT_GE(dump->bytes.size(), data.size());
    EXPECT_EQ(std::vector<uint8_t>(dump->bytes.begin(), dump->bytes.begin() + c.length), data);
  }
}

// None of these lengths fills its last row: 3 shows as 13 bytes, 14 as 29, 40 as 45 and 251 as
// 253. The padding is scrambled like the data, so it reads as zero only after the key is removed.
TEST_F(DumpTest, BytesBeyondTheBlockReadBackAsZero) {
  for (size_t length : {3u, 14u, 40u, 251u}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> data(length, 0xAA);
    auto dump = ReadDump(DumpText(data, 0x42), 0);
    ASSERT_TRUE(dump.has_value());
    ASSERT_GT(dump->bytes.size(), length);
    for (size_t i = 0; i < dump->bytes.size(); ++i) {
      EXPECT_EQ(dump->bytes[i], i < length ? 0xAA : 0x00) << "byte " << i;
    }
  }
}

TEST_F(DumpTest, TheSameBlockScramblesDifferentlyWithAnotherSeed) {
  std::vector<uint8_t> data(40, 0x00);
  const std::string a = DumpText(data, 0x01);
  const std::string b = DumpText(data, 0x01);
  // The marker line takes 16 characters and the seed and sum 6 more, so the data starts at 22, and
  // 13 bytes make 26 digits. Comparing from 16 would pass on the differing seed alone.
  EXPECT_NE(a.substr(22, 26), b.substr(22, 26));  // seeds 1 and 2
  EXPECT_EQ(ReadDump(a, 0)->bytes, ReadDump(b, 0)->bytes);
}

TEST_F(DumpTest, DumpFollowsTheLinesAlreadyLogged) {
  ASSERT_EQ(OpenJobLog(*job_), 0);
  Log(*job_, "before");
  const uint8_t block[16] = {0x10, 0x20};
  DumpPrinterInfo(*job_, block, sizeof block);
  Log(*job_, "after");
  const std::string text = FileText(job_->logPath);
  const size_t at = text.find("@Printer info@");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.substr(0, at), "V103(10) \r\nbefore\n");
  const size_t after = text.find("after\n");
  ASSERT_NE(after, std::string::npos);
  // The text is cut before the last log line, which ends in a bare LF and would make ReadDump
  // fail. The block's 16 bytes fill the first 13 places and 3 of the second row.
  auto dump = ReadDump(text.substr(0, after), at);
  ASSERT_TRUE(dump.has_value());
  EXPECT_EQ(dump->bytes[0], 0x10);
  EXPECT_EQ(dump->bytes[1], 0x20);
  EXPECT_EQ(dump->rowLengths, (std::vector<size_t>{13, 16}));
}

}  // namespace
}  // namespace velmora::testing
