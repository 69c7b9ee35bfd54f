// Header records of a Zyk file as the library reports them, and the start of a reading.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tools/zyk/zyk_writer.h"
#include "zykreader.h"
#include "zykreader/zyk_test_support.h"

namespace velmora::zyk::test {
namespace {

// Writes small Zyk files with ZykWriter, starts a reading on them and checks what the library
// reports about resolution, line size, colours and depth. Header records go before BeginPage, and
// the cases vary their values, forms and lengths. The library keeps one reading behind free
// functions: a start returns 0 on failure, and the query functions answer from that shared state.
// It outlives a single test, so TearDown closes it. Other tests cover broken headers, restarts and
// a host read function.
class ZykHeader : public ::testing::Test {
 protected:
  void TearDown() override { UninitFromFile(); }

  // Opens a file made of `header` records, a begin page and one blank line of a 1-line page.
  int32_t Open(const std::vector<uint8_t>& bytes) {
    // Kept in a member because lines are read from the file after this call returns.
    file_ = std::make_unique<TempFile>(bytes);
    return InitFromFile(file_->c_str());
  }

  std::unique_ptr<TempFile> file_;
};

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. The page has
// one blank line, which is why callers give a height of 1.
std::vector<uint8_t> Page(void (*header)(ZykWriter&)) {
  ZykWriter writer;
  header(writer);
  writer.BeginPage();
  writer.EmptyLine();
  writer.EndPage();
  return writer.Take();
}

TEST_F(ZykHeader, ReportsResolutionSizeColoursAndDepth) {
  ASSERT_NE(Open(Page([](ZykWriter& w) {
              w.Resolution(720, 1440);
              w.ImageSize(1000, 1);
              w.Colours(4);
              w.Depth(1);
            })),
            0);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(GetResolution(&x, &y));
  EXPECT_EQ(x, 720);
  EXPECT_EQ(y, 1440);
  int32_t lineBits = 0, lines = 0, bpp = 0;
  ASSERT_TRUE(GetInfo(&lineBits, &lines, &bpp));
  EXPECT_EQ(lineBits, 128 * 8);  // (1000 + 31) / 8 = 128, already a multiple of 4
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(bpp, 1);
  EXPECT_EQ(GetJobColors(), 4);
}

struct SizeCase {
  const char* name;
  uint32_t width;
  bool wide;
  uint8_t depth;
  // Bits of one plane line, rounded up to whole 32-bit units: 33 pixels need two units, 64 bits,
  // and two bits per pixel double that to 128.
  int32_t lineBits;
  int32_t bitsPerPixel;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name;
}

class ZykHeaderSize : public ZykHeader, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ZykHeaderSize, LineBitsFollowWidthAndDepth) {
  const SizeCase& c = GetParam();
  ZykWriter writer;
  writer.Resolution(360, 360);
  if (c.wide) {
    writer.ImageSizeWide(c.width, 2);
  } else {
    writer.ImageSize(c.width, 2);
  }
  writer.Colours(1);
  writer.Depth(c.depth);
  writer.BeginPage();
  writer.EmptyLines(2);
  writer.EndPage();
  ASSERT_NE(Open(writer.Take()), 0);
  int32_t lineBits = 0, lines = 0, bpp = 0;
  ASSERT_TRUE(GetInfo(&lineBits, &lines, &bpp));
  EXPECT_EQ(lineBits, c.lineBits);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(bpp, c.bitsPerPixel);
}

// Depth codes 1 and 2 both give one bit per pixel, 3 and 4 both give two. For 100000 pixels the
// 12500 bytes are already a multiple of 4, so nothing is added.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZykHeaderSize,
    ::testing::Values(SizeCase{"one_pixel", 1, false, 1, 32, 1},
                      SizeCase{"width_32", 32, false, 1, 32, 1},
                      SizeCase{"width_33", 33, false, 2, 64, 1},
                      SizeCase{"two_bits_code_3", 1000, false, 3, 2 * 128 * 8, 2},
                      SizeCase{"two_bits_code_4", 33, false, 4, 2 * 64, 2},
                      SizeCase{"wide_form_100000", 100000, true, 1, 12500 * 8, 1},
                      SizeCase{"wide_form_small_width", 64, true, 1, 64, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZykHeader, ColoursByteAboveSixIsLimitedWhenThePageBegins) {
  ASSERT_NE(Open(Page([](ZykWriter& w) {
              w.ImageSize(32, 1);
              w.Colours(0x86);
            })),
            0);
  // The record's value of 134 does not fail the start; it is cut down to six planes.
  EXPECT_EQ(GetJobColors(), 6);
}

// Missing colour and depth records fall back to four colours and one bit, but a missing resolution
// has no default and makes its query fail.
TEST_F(ZykHeader, WithoutColoursAndDepthRecordsFourPlanesOfOneBit) {
  ASSERT_NE(Open(Page([](ZykWriter& w) { w.ImageSize(64, 1); })), 0);
  EXPECT_EQ(GetJobColors(), 4);
  int32_t lineBits = 0, lines = 0, bpp = 0;
  ASSERT_TRUE(GetInfo(&lineBits, &lines, &bpp));
  EXPECT_EQ(bpp, 1);
  EXPECT_EQ(lineBits, 64);
  int32_t x = 0, y = 0;
  EXPECT_FALSE(GetResolution(&x, &y));  // no resolution record
}

// The three head forms of ESC S. Opcodes are used only in the short form with their own payload
// length; every other record is skipped over its length, and the records after it still count.
struct FormCase {
  const char* name;
  void (*record)(ZykWriter&);
  bool starts;
  int32_t xResolution;  // 0: GetResolution must fail
};

void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.name;
}

class ZykHeaderForm : public ZykHeader, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ZykHeaderForm, RecordIsUsedSkippedOrRejected) {
  const FormCase& c = GetParam();
  ZykWriter writer;
  writer.ImageSize(32, 1);
  c.record(writer);
  // Two differs from the default of four, so reading back 2 proves that the parser found the next
  // record at the right byte.
  writer.Colours(2);  // a record after the one under test
  writer.BeginPage();
  writer.EmptyLine();
  writer.EndPage();
  const int32_t started = Open(writer.Take());
  ASSERT_EQ(started != 0, c.starts);
  if (!c.starts) return;
  EXPECT_EQ(GetJobColors(), 2);
  int32_t x = 0, y = 0;
  if (c.xResolution == 0) {
    EXPECT_FALSE(GetResolution(&x, &y));
  } else {
    ASSERT_TRUE(GetResolution(&x, &y));
    EXPECT_EQ(x, c.xResolution);
  }
}

// Each payload must have exactly the length its head announces: n + h in the short form, b + h +
// 62 in the byte form, the word + h + 63 in the word form. For the last two the writer picks the
// form by size: 100 is above the short form's 61 + 3, and 400 is above the byte form's 255 + 3 +
// 62 = 320.
const std::vector<uint8_t> kFive(5, 0x01);
const std::vector<uint8_t> kByteForm(62 + 3 + 7, 0x02);  // h = 3, b = 7
const std::vector<uint8_t> kWordForm(63 + 1 + 1000, 0x03);
const std::vector<uint8_t> kMidPayload(100, 0x04);
const std::vector<uint8_t> kLongPayload(400, 0x05);

// Opcode 1 shows how the forms differ: five payload bytes in the short form fail the start, while
// the same opcode in a longer form is merely skipped and leaves the resolution unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZykHeaderForm,
    ::testing::Values(
        FormCase{"short_resolution", [](ZykWriter& w) { w.Resolution(300, 300); }, true, 300},
        // L = 0x44: n = 4, h = 1, a payload of 5 bytes.
        FormCase{"short_unknown_with_h", [](ZykWriter& w) { w.ControlShort(0x22, 4, 1, kFive); },
                 true, 0},
        FormCase{"short_resolution_with_h", [](ZykWriter& w) { w.ControlShort(1, 4, 1, kFive); },
                 false, 0},
        FormCase{"byte_length_form_is_skipped",
                 [](ZykWriter& w) { w.ControlByteLength(0x30, 7, 3, kByteForm); }, true, 0},
        FormCase{"byte_length_form_resolution_is_not_used",
                 [](ZykWriter& w) { w.ControlByteLength(1, 7, 3, kByteForm); }, true, 0},
        FormCase{"word_length_form_is_skipped",
                 [](ZykWriter& w) { w.ControlWordLength(1, 1000, 1, kWordForm); }, true, 0},
        FormCase{"end_page_in_header_is_skipped", [](ZykWriter& w) { w.EndPage(); }, true, 0},
        FormCase{"writer_picks_the_byte_length_form",
                 [](ZykWriter& w) { w.Control(0x60, kMidPayload); }, true, 0},
        FormCase{"writer_picks_the_word_length_form",
                 [](ZykWriter& w) { w.Control(0x61, kLongPayload); }, true, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZykHeader, WordLengthRecordLargerThanTheReadBufferIsSkipped) {
  ZykWriter writer;
  writer.ImageSize(32, 1);
  // 300065 bytes exceed the 128 KiB the parser asks for at once. The record must be passed over by
  // its length alone, never by searching for the next 0x1B.
  const std::vector<uint8_t> payload(300000 + 63 + 2, 0x1B);  // looks like escapes inside
  ASSERT_TRUE(writer.ControlWordLength(0x40, 300000, 2, payload));
  writer.Resolution(150, 75);
  writer.BeginPage();
  writer.EmptyLine();
  writer.EndPage();
  ASSERT_NE(Open(writer.Take()), 0);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(GetResolution(&x, &y));
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 75);
}

// A known opcode with another payload length than its own is an error.
struct BadPayload {
  uint8_t opcode;
  size_t length;
};

void PrintTo(const BadPayload& c, std::ostream* os) {
  *os << "opcode " << int{c.opcode} << " length " << c.length;
}

class ZykHeaderPayload : public ZykHeader, public ::testing::WithParamInterface<BadPayload> {};

TEST_P(ZykHeaderPayload, WrongLengthFailsTheStart) {
  ZykWriter writer;
  // A valid size record comes first, so the bad record is the only reason for the start to fail.
  writer.ImageSize(32, 1);
  writer.Control(GetParam().opcode, std::vector<uint8_t>(GetParam().length, 1));
  writer.BeginPage();
  writer.EmptyLine();
  writer.EndPage();
  EXPECT_EQ(Open(writer.Take()), 0);
}

// The lengths stay at or below 61, where the short form applies; in a longer form the opcode would
// be skipped instead of checked.
INSTANTIATE_TEST_SUITE_P(Cases, ZykHeaderPayload,
                         ::testing::Values(BadPayload{1, 0}, BadPayload{1, 3}, BadPayload{1, 8},
                                           BadPayload{2, 2}, BadPayload{2, 6}, BadPayload{2, 12},
                                           BadPayload{3, 0}, BadPayload{3, 2}, BadPayload{4, 0},
                                           BadPayload{4, 4}, BadPayload{0x40, 1},
                                           BadPayload{0x40, 61}));

TEST_F(ZykHeader, StartFailsOnBrokenOrMissingHeaders) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  ZykWriter noBegin;
  noBegin.Resolution(720, 720);
  noBegin.ImageSize(32, 1);
  ZykWriter garbage;
  garbage.ImageSize(32, 1);
  garbage.Bytes(std::vector<uint8_t>{0x00, 0x01, 0x02, 0x03});
  garbage.BeginPage();
  ZykWriter lineInHeader;
  lineInHeader.EmptyLine();
  lineInHeader.BeginPage();
  ZykWriter cutInRecord;
  cutInRecord.ImageSize(32, 1);
  // The length byte 0x04 announces four payload bytes, but the file ends after one.
  cutInRecord.Bytes(std::vector<uint8_t>{0x1B, 0x53, 0x04, 0x01, 0x00});
  ZykWriter tooHigh;
  // The line count is reported as an int32_t, which cannot hold 2^31.
  tooHigh.ImageSizeWide(32, 0x80000000u);
  tooHigh.BeginPage();
  tooHigh.EmptyLine();
  ZykWriter tooWide;  // plane lines of 2^30 bytes
  // 0xFFFFFFFF pixels round up to 2^29 bytes at one bit and 2^30 at two; six planes then need 6
  // GiB for a single window row.
  tooWide.ImageSizeWide(0xFFFFFFFFu, 1);
  tooWide.Colours(6);
  tooWide.Depth(3);
  tooWide.BeginPage();
  tooWide.EmptyLine();
  const std::vector<Case> cases = {
      {"empty_file", {}},
      {"header_without_begin_page", noBegin.Take()},
      {"not_a_control_record", garbage.Take()},
      {"line_record_in_header", lineInHeader.Take()},
      {"cut_inside_a_record", cutInRecord.Take()},
      {"height_above_31_bits", tooHigh.Take()},
      {"window_too_large", tooWide.Take()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Open(c.bytes), 0);
    uint8_t row[64] = {};
    EXPECT_FALSE(GetImageByLine(row, 0, 0, sizeof row));
  }
}

TEST_F(ZykHeader, MissingFileFailsAndLeavesNoReading) {
  // A good reading is opened first, because the failing starts must also drop it.
  ASSERT_NE(Open(Page([](ZykWriter& w) { w.ImageSize(32, 1); })), 0);
  EXPECT_EQ(InitFromFile("/nonexistent/zykreader/file.zyk"), 0);
  EXPECT_EQ(InitFromFile(nullptr), 0);
  uint8_t row[4] = {};
  EXPECT_FALSE(GetImageByLine(row, 0, 0, sizeof row));
}

TEST_F(ZykHeader, NullPointersAreRefusedWithoutWriting) {
  ASSERT_NE(Open(Page([](ZykWriter& w) {
              w.Resolution(720, 720);
              w.ImageSize(32, 1);
            })),
            0);
  // Distinct negative values reveal any write: with one pointer null, the other output must stay
  // untouched too.
  int32_t a = -5, b = -6, c = -7;
  EXPECT_FALSE(GetInfo(nullptr, &b, &c));
  EXPECT_FALSE(GetInfo(&a, nullptr, &c));
  EXPECT_FALSE(GetInfo(&a, &b, nullptr));
  EXPECT_FALSE(GetResolution(nullptr, &b));
  EXPECT_FALSE(GetResolution(&a, nullptr));
  EXPECT_EQ(a, -5);
  EXPECT_EQ(b, -6);
  EXPECT_EQ(c, -7);
}

TEST_F(ZykHeader, SecondStartShowsOnlyTheNewFilesValues) {
  ZykWriter first;
  first.Resolution(720, 720);
  first.ImageSize(64, 3);
  first.Colours(2);
  first.Depth(3);
  first.BeginPage();
  for (uint32_t line = 0; line < 3; ++line) {
    const auto row = MarkedRow(line, 0, 16);
    const std::span<const uint8_t> planes[] = {row};
    first.Line(planes, LineEncoding::kRaw);
  }
  first.EndPage();
  TempFile firstFile(first.Take());

  // The second round starts without closing the first, so the values and the line position must
  // all be set anew.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NE(InitFromFile(firstFile.c_str()), 0);
    int32_t lineBits = 0, lines = 0, bpp = 0;
    ASSERT_TRUE(GetInfo(&lineBits, &lines, &bpp));
    EXPECT_EQ(lineBits, 16 * 8);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(bpp, 2);
    EXPECT_EQ(GetJobColors(), 2);
    // Reading starts at line 0 again, even after the whole page was read once.
    for (int32_t line = 0; line < 3; ++line) {
      uint8_t row[16] = {};
      ASSERT_TRUE(GetImageByLine(row, 0, line, sizeof row));
      EXPECT_EQ(std::vector<uint8_t>(row, row + 16), MarkedRow(line, 0, 16));
    }
  }

  // A second file without resolution, colours or depth records.
  ASSERT_NE(Open(Page([](ZykWriter& w) { w.ImageSize(32, 1); })), 0);
  int32_t x = 0, y = 0;
  // Nothing of the first file's 720 dpi, 2 colours and 2 bits may survive; the defaults 4 and 1
  // apply again.
  EXPECT_FALSE(GetResolution(&x, &y));
  EXPECT_EQ(GetJobColors(), 4);
  int32_t lineBits = 0, lines = 0, bpp = 0;
  ASSERT_TRUE(GetInfo(&lineBits, &lines, &bpp));
  EXPECT_EQ(bpp, 1);
  EXPECT_EQ(lineBits, 32);
}

TEST_F(ZykHeader, UninitClearsTheReading) {
  ASSERT_NE(Open(Page([](ZykWriter& w) {
              w.Resolution(720, 720);
              w.ImageSize(32, 1);
            })),
            0);
  Uninit();
  int32_t x = 0, y = 0;
  EXPECT_FALSE(GetResolution(&x, &y));
  // Zero, not the default of four, is the answer when there is no reading.
  EXPECT_EQ(GetJobColors(), 0);
  uint8_t row[4] = {};
  EXPECT_FALSE(GetImageByLine(row, 0, 0, sizeof row));
  // The file stays open for a later start; UninitFromFile (TearDown) closes it.
}

TEST_F(ZykHeader, EmptyPageHasNoLineWindowButAllItsLines) {
  ZykWriter writer;
  writer.Resolution(720, 720);
  writer.ImageSize(100, 900);
  writer.Colours(0x87);
  writer.BeginPage();
  writer.EndPage();
  ASSERT_NE(Open(writer.Take()), 0);
  int32_t lineBits = -1, lines = 0, bpp = 0;
  ASSERT_TRUE(GetInfo(&lineBits, &lines, &bpp));
  // Without a line record there is nothing to decode, so the line size is 0, while the height
  // still comes from the size record.
  EXPECT_EQ(lineBits, 0);
  EXPECT_EQ(lines, 900);
  EXPECT_EQ(GetJobColors(), 6);
  uint8_t row[4] = {9, 9, 9, 9};
  for (int32_t line : {0, 1, 719, 720, 899}) {
    EXPECT_TRUE(GetImageByLine(row, 5, line, 0)) << line;
  }
  EXPECT_EQ(row[0], 9);  // nothing written
  EXPECT_FALSE(GetImageByLine(row, 6, 0, 0));
  EXPECT_FALSE(GetImageByLine(row, 0, 900, 0));
}

TEST_F(ZykHeader, HostReadFunctionStartsAReading) {
  MemorySource source;
  source.bytes = Page([](ZykWriter& w) {
    w.Resolution(600, 300);
    w.ImageSize(32, 1);
  });
  source.chunk = 3;  // records arrive in pieces
  ASSERT_NE(Init(&MemorySource::Read, &source), 0);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(GetResolution(&x, &y));
  EXPECT_EQ(x, 600);
  EXPECT_EQ(y, 300);
  for (const auto& call : source.calls) {
    // The parser offers 128 KiB of room but insists on at most 4 bytes a call, so a source that
    // delivers 3 at a time still works.
    EXPECT_EQ(call.capacity, 128 * 1024);
    EXPECT_LE(call.minimum, 4);
  }
  EXPECT_EQ(Init(nullptr, &source), 0);
}

}  // namespace
}  // namespace velmora::zyk::test
