// The reading's inner parts: PackBits decoding, the control record heads, the parser's input
// buffer and the line window's block bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "control_record.h"
#include "packbits.h"
#include "parser.h"
#include "reading_state.h"
#include "tools/zyk/zyk_writer.h"
#include "zykreader.h"
#include "zykreader/zyk_test_support.h"

namespace velmora::zyk::test {
namespace {

// Reaches past the public functions to check the parts a reading is built from. PackBits output is
// compared with fixed results and with a plain reference decoder, and control heads are scanned
// straight from byte arrays. For the parser and the line window a page is written, started and
// asked for lines, and TheReading() then shows the state this left behind. That state is shared by
// the whole process, so these tests close it when they end.
struct PackBitsCase {
  const char* name;
  std::vector<uint8_t> input;
  size_t capacity;
  std::vector<uint8_t> output;
};

void PrintTo(const PackBitsCase& c, std::ostream* os) {
  *os << c.name;
}

class ZykPackBitsDecode : public ::testing::TestWithParam<PackBitsCase> {};

TEST_P(ZykPackBitsDecode, Decodes) {
  const PackBitsCase& c = GetParam();
  // Guard bytes on both sides catch any write outside the capacity.
  std::vector<uint8_t> out(c.capacity + 2, 0xEE);
  const size_t written = DecodePackBits(c.input.data(), c.input.size(), out.data() + 1, c.capacity);
  ASSERT_EQ(written, c.output.size());
  EXPECT_TRUE(std::equal(c.output.begin(), c.output.end(), out.begin() + 1));
  EXPECT_EQ(out.front(), 0xEE);
  EXPECT_EQ(out.back(), 0xEE);
}

// Decoding one control byte at a time, exactly as the scheme reads.
std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& in, size_t capacity) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < in.size()) {
    // Read as a signed byte: 0x02 copies the next 3 bytes, 0xFE is -2 and repeats one byte 1 + 2 =
    // 3 times, and 0x80 is -128 and does nothing. Input that ends inside a literal yields the
    // bytes that are there; a repeat without its value byte yields nothing.
    const int control = static_cast<int8_t>(in[i++]);
    if (control >= 0) {
      for (int k = 0; k <= control && i < in.size(); ++k) out.push_back(in[i++]);
    } else if (control != -128 && i < in.size()) {
      const uint8_t value = in[i++];
      for (int k = 0; k < 1 - control; ++k) out.push_back(value);
    }
  }
  if (out.size() > capacity) out.resize(capacity);
  return out;
}

TEST(ZykPackBitsDecodeLong, MatchesTheReferenceOnRandomEntries) {
  // The fixed seed gives the same 400 rounds on every run, so a failing round can be reproduced.
  // The upper 16 bits are used because the low bits of such a generator have short periods.
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  for (int round = 0; round < 400; ++round) {
    // Entries of up to 2 KB mixing long runs, long literals and no-ops.
    std::vector<uint8_t> in;
    const size_t target = next() % 2048;
    while (in.size() < target) {
      const uint32_t kind = next() % 3;
      if (kind == 0) {
        const int count = 1 + static_cast<int>(next() % 128);
        in.push_back(static_cast<uint8_t>(count - 1));
        for (int k = 0; k < count; ++k) in.push_back(static_cast<uint8_t>(next()));
      } else if (kind == 1) {
        // The run length is 2 to 128, which makes the control byte -1 to -127 and keeps it clear
        // of -128, the no-op.
        in.push_back(static_cast<uint8_t>(1 - static_cast<int>(2 + next() % 127)));
        in.push_back(static_cast<uint8_t>(next()));
      } else {
        // A random control byte takes whatever follows as its data, so entries shift against how
        // they were built; both decoders must agree on that as well.
        in.push_back(static_cast<uint8_t>(next()));  // any control byte at all
      }
    }
    in.resize(target);  // cut anywhere, inside a run too
    // The limit may be smaller than the decoded size, since two bytes can expand to 128; the 64
    // bytes behind it catch writes past the end.
    const size_t capacity = next() % 4096;
    std::vector<uint8_t> out(capacity + 64, 0xEE);
    const size_t written = DecodePackBits(in.data(), in.size(), out.data(), capacity);
    const std::vector<uint8_t> expected = ReferenceDecode(in, capacity);
    ASSERT_EQ(written, expected.size()) << round;
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << round;
    for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << round;
  }
}

// In the mixed case 00 09 copies one byte, 80 is passed over, FF 05 repeats 05 twice and 01 0A 0B
// copies two, five bytes in all. In repeat_cut_by_line F9 is -7, which means eight copies, of
// which the capacity keeps four.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZykPackBitsDecode,
    ::testing::Values(
        PackBitsCase{"repeat", {0xFE, 0xAA}, 8, {0xAA, 0xAA, 0xAA}},
        PackBitsCase{"literal", {0x02, 0x01, 0x02, 0x03}, 8, {0x01, 0x02, 0x03}},
        PackBitsCase{"no_operation", {0x80}, 8, {}},
        PackBitsCase{"longest_repeat", {0x81, 0x07}, 128, std::vector<uint8_t>(128, 0x07)},
        PackBitsCase{"mixed",
                     {0x00, 0x09, 0x80, 0xFF, 0x05, 0x01, 0x0A, 0x0B},
                     8,
                     {0x09, 0x05, 0x05, 0x0A, 0x0B}},
        PackBitsCase{"literal_cut_by_entry", {0x05, 0x01, 0x02}, 8, {0x01, 0x02}},
        PackBitsCase{"repeat_without_its_byte", {0x00, 0x01, 0xFE}, 8, {0x01}},
        PackBitsCase{"repeat_cut_by_line", {0xF9, 0x33}, 4, {0x33, 0x33, 0x33, 0x33}},
        PackBitsCase{"literal_cut_by_line", {0x04, 1, 2, 3, 4, 5, 0xFE, 9}, 3, {1, 2, 3}},
        PackBitsCase{"nothing_fits", {0x04, 1, 2, 3, 4, 5}, 0, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The third byte holds h in its top two bits and n in the low six: 0x44 is h = 1 and n = 4, five
// payload bytes. n = 62 adds one length byte, so 0xFE with 0x10 gives 3 + 16 + 62 = 81. n = 63
// adds four length bytes, and its largest payload passes 32 bits, hence the 64-bit field. For an
// incomplete head, missing is what it still lacks: the word form needs 8 bytes, so 6 present leave
// 2.
TEST(ZykControlHead, FormsAndTheirLengths) {
  struct Case {
    std::vector<uint8_t> bytes;
    HeadScan scan;
    HeadForm form;
    uint8_t opcode;
    uint32_t headBytes;
    uint64_t payloadBytes;
    size_t missing;
  };
  const Case cases[] = {
      {{0x1B, 0x53}, HeadScan::kNeedMore, HeadForm::kShort, 0, 0, 0, 2},
      {{0x1B, 0x54, 0x00, 0x00}, HeadScan::kNotControl, HeadForm::kShort, 0, 0, 0, 0},
      {{0x1B, 0x53, 0x44, 0x01}, HeadScan::kComplete, HeadForm::kShort, 1, 4, 5, 0},
      {{0x1B, 0x53, 0xC0, 0x40}, HeadScan::kComplete, HeadForm::kShort, 0x40, 4, 3, 0},
      {{0x1B, 0x53, 0x3E, 0x10}, HeadScan::kNeedMore, HeadForm::kShort, 0, 0, 0, 1},
      {{0x1B, 0x53, 0xFE, 0x10, 0x07},
       HeadScan::kComplete,
       HeadForm::kByteLength,
       7,
       5,
       3 + 0x10 + 62,
       0},
      {{0x1B, 0x53, 0x3F, 1, 0, 0}, HeadScan::kNeedMore, HeadForm::kShort, 0, 0, 0, 2},
      {{0x1B, 0x53, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x09},
       HeadScan::kComplete,
       HeadForm::kWordLength,
       9,
       8,
       0xFFFFFFFFull + 1 + 63,
       0},
  };
  for (const Case& c : cases) {
    ControlHead head;
    size_t missing = 0;
    ASSERT_EQ(ScanControlHead(c.bytes.data(), c.bytes.size(), head, missing), c.scan);
    if (c.scan == HeadScan::kNeedMore) {
      EXPECT_EQ(missing, c.missing);
    }
    if (c.scan != HeadScan::kComplete) continue;
    EXPECT_EQ(head.form, c.form);
    EXPECT_EQ(head.opcode, c.opcode);
    EXPECT_EQ(head.headBytes, c.headBytes);
    EXPECT_EQ(head.payloadBytes, c.payloadBytes);
  }
}

// The window bookkeeping of the one reading.
class ZykWindow : public ::testing::Test {
 protected:
  void TearDown() override { UninitFromFile(); }

  // A page of `height` lines of one plane, every line marked.
  static std::vector<uint8_t> MarkedPage(uint32_t height) {
    ZykWriter writer;
    WriteHeader(writer, 32, height, 1, 1);
    for (uint32_t line = 0; line < height; ++line) {
      const auto row = MarkedRow(line, 0, 4);
      const std::span<const uint8_t> planes[] = {row};
      writer.Line(planes, LineEncoding::kRaw);
    }
    writer.EndPage();
    return writer.Take();
  }

  // The window row that holds `line` of plane 0, as the reader placed it.
  static std::vector<uint8_t> WindowRow(int64_t row) {
    // The index is a window row, not a page line. A null row becomes an empty vector, so the
    // comparison fails instead of the test crashing.
    const uint8_t* at = TheReading().window.Row(0, row);
    return at != nullptr ? std::vector<uint8_t>(at, at + 4) : std::vector<uint8_t>{};
  }
};

TEST_F(ZykWindow, ShortPageLiesAtTheEndOfTheWindow) {
  TempFile file(MarkedPage(100));
  ASSERT_NE(InitFromFile(file.c_str()), 0);
  uint8_t row[4];
  // Lines are decoded on request, so one has to be asked for before the window can be inspected.
  ASSERT_TRUE(GetImageByLine(row, 0, 0, 4));
  const LineWindow& window = TheReading().window;
  EXPECT_EQ(window.windowRows(), 720);
  // A page shorter than the window is placed against its end: 720 - 100 = 620.
  EXPECT_EQ(window.rowBase(), 620);
  EXPECT_EQ(window.blockLines(), 100);
  EXPECT_EQ(WindowRow(620), MarkedRow(0, 0, 4));
  EXPECT_EQ(WindowRow(719), MarkedRow(99, 0, 4));
}

TEST_F(ZykWindow, BlocksOf720LinesFromRowZero) {
  TempFile file(MarkedPage(1000));
  ASSERT_NE(InitFromFile(file.c_str()), 0);
  uint8_t row[4];
  ASSERT_TRUE(GetImageByLine(row, 0, 0, 4));
  const LineWindow& window = TheReading().window;
  EXPECT_EQ(window.blockStart(), 0);
  EXPECT_EQ(window.blockLines(), 720);
  EXPECT_EQ(window.rowBase(), 0);
  EXPECT_EQ(window.linesInBlock(), 720);
  EXPECT_EQ(WindowRow(719), MarkedRow(719, 0, 4));

  // The remaining 280 lines start at row 0, not at the end as a short page does. Decoding the
  // final line also takes in the end of the page, as the parser step shows.
  ASSERT_TRUE(GetImageByLine(row, 0, 720, 4));
  EXPECT_EQ(window.blockStart(), 720);
  EXPECT_EQ(window.blockLines(), 280);
  EXPECT_EQ(window.rowBase(), 0);
  EXPECT_EQ(window.linesDone(), 1000);
  EXPECT_EQ(WindowRow(0), MarkedRow(720, 0, 4));
  EXPECT_EQ(WindowRow(279), MarkedRow(999, 0, 4));
  EXPECT_EQ(TheReading().parser.step(), ParserStep::kPageEnded);
}

TEST_F(ZykWindow, EmptyRunCarriesItsRestIntoTheNextBlock) {
  ZykWriter writer;
  WriteHeader(writer, 32, 1500, 1, 1);
  const auto row0 = MarkedRow(0, 0, 4);
  const std::span<const uint8_t> planes[] = {row0};
  writer.Line(planes, LineEncoding::kRaw);
  writer.EmptyLineRun(1000);
  writer.EmptyLines(499);
  writer.EndPage();
  TempFile file(writer.Take());
  ASSERT_NE(InitFromFile(file.c_str()), 0);
  uint8_t row[4];
  ASSERT_TRUE(GetImageByLine(row, 0, 0, 4));
  const LineWindow& window = TheReading().window;
  EXPECT_EQ(window.linesInBlock(), 720);
  EXPECT_EQ(window.pendingEmpty(), 1000u - 719u);
  // 281 carried over, then 439 of the run of 499: 60 are left for the last block.
  ASSERT_TRUE(GetImageByLine(row, 0, 720, 4));
  EXPECT_EQ(window.linesDone(), 1440);
  EXPECT_EQ(window.pendingEmpty(), 60u);
  EXPECT_EQ(WindowRow(0), std::vector<uint8_t>(4, 0));  // row of line 0 before, now blank
  ASSERT_TRUE(GetImageByLine(row, 0, 1440, 4));
  EXPECT_EQ(window.blockLines(), 60);
  EXPECT_EQ(window.linesDone(), 1500);
  EXPECT_EQ(window.pendingEmpty(), 0u);
}

TEST_F(ZykWindow, BlockRequestsOutsideTheRulesFail) {
  TempFile file(MarkedPage(1000));
  ASSERT_NE(InitFromFile(file.c_str()), 0);
  // The refused requests must not disturb the reading, since the same state has to serve the two
  // valid blocks that follow.
  ZykReaderState& state = TheReading();
  EXPECT_FALSE(ParseZykData(state, 0, 721));    // more lines than window rows
  EXPECT_FALSE(ParseZykData(state, 400, 601));  // past the last line
  EXPECT_FALSE(ParseZykData(state, -1, 10));
  ASSERT_TRUE(ParseZykData(state, 0, 720));
  ASSERT_TRUE(ParseZykData(state, 720, 280));
  EXPECT_FALSE(ParseZykData(state, 0, 720));  // before the block before
}

TEST_F(ZykWindow, OverlappingBlockKeepsTheSharedLines) {
  TempFile file(MarkedPage(1000));
  ASSERT_NE(InitFromFile(file.c_str()), 0);
  ZykReaderState& state = TheReading();
  ASSERT_TRUE(ParseZykData(state, 0, 720));
  // The 220 shared lines move from rows 500 to 719 up to rows 0 to 219, and the 280 new lines
  // follow in rows 220 to 499.
  ASSERT_TRUE(ParseZykData(state, 500, 500));  // lines 500..719 are kept, 720..999 decoded
  EXPECT_EQ(state.window.rowBase(), 0);
  for (int64_t line = 500; line < 1000; ++line) {
    ASSERT_EQ(WindowRow(line - 500), MarkedRow(static_cast<uint32_t>(line), 0, 4)) << line;
  }
}

TEST(ZykParser, InputBufferGrowsForARecordLargerThanItself) {
  // Five raw entries of 60,000 bytes: a 300 KB record.
  ZykWriter writer;
  WriteHeader(writer, 480000, 1, 5, 1);
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t plane = 0; plane < 5; ++plane) rows.push_back(MarkedRow(0, plane, 60000));
  // The spans point into rows, so rows must not change until Line has returned.
  std::vector<std::span<const uint8_t>> spans(rows.begin(), rows.end());
  ASSERT_TRUE(writer.Line(spans, LineEncoding::kRaw));
  writer.EndPage();
  TempFile file(writer.Take());
  ASSERT_NE(InitFromFile(file.c_str()), 0);
  EXPECT_EQ(TheReading().parser.bufferBytes(), kParserBufferBytes);
  std::vector<uint8_t> row(60000);
  // The start alone leaves the buffer at its first size; only decoding the line, whose five
  // entries form one record, makes it grow.
  ASSERT_TRUE(GetImageByLine(row.data(), 4, 0, 60000));
  EXPECT_EQ(row, rows[4]);
  EXPECT_GT(TheReading().parser.bufferBytes(), kParserBufferBytes);
  UninitFromFile();
  // The next start begins with the first size again.
  ASSERT_NE(InitFromFile(file.c_str()), 0);
  EXPECT_EQ(TheReading().parser.bufferBytes(), kParserBufferBytes);
  // No fixture closes the reading for this test, so it does so itself.
  UninitFromFile();
}

// The same definition is set up twice, and the second set of values must replace the first, 320
// rows instead of 720. A single channel without nozzles is enough to make the check fail.
TEST(ZykHeadDefinition, FixedDefinitionsGiveTheirWindowRows) {
  HeadDefinition definition;
  SetUpHeadDef(definition, kFileNozzles, kFileWindowRows);
  ASSERT_TRUE(InitHeadDef(definition));
  EXPECT_EQ(definition.windowRows, 720);
  SetUpHeadDef(definition, kHostNozzles, kHostWindowRows);
  ASSERT_TRUE(InitHeadDef(definition));
  EXPECT_EQ(definition.windowRows, 320);
  definition.channels[3].nozzles = 0;
  EXPECT_FALSE(InitHeadDef(definition));
}

}  // namespace
}  // namespace velmora::zyk::test
