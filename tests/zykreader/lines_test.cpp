// Line records of a page: blocks of window rows, empty lines, missing planes, fetch arguments,
// cut files and records that do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

#include "tools/zyk/zyk_writer.h"
#include "zykreader.h"
#include "zykreader/zyk_test_support.h"

namespace velmora::zyk::test {
namespace {

constexpr uint32_t kWidth = 64;  // 8 bytes per plane line
constexpr int32_t kLineBytes = 8;

// A page under construction together with the image the reader must return.
struct Page {
  Page(uint32_t height, uint8_t planes) {
    expected.widthPixels = kWidth;
    expected.heightLines = height;
    expected.planes = planes;
    expected.depthCode = 1;
    expected.Allocate();
    WriteHeader(writer, kWidth, height, planes, 1);
  }

  // Line `line` with entries for planes 0 .. carried - 1, marked content.
  void MarkedLine(uint32_t line, uint32_t carried, LineEncoding encoding = LineEncoding::kRaw) {
    std::vector<std::vector<uint8_t>> rows;
    for (uint32_t plane = 0; plane < carried; ++plane) {
      rows.push_back(MarkedRow(line, plane, kLineBytes));
      std::copy(rows.back().begin(), rows.back().end(), expected.Line(plane, line));
    }
    std::vector<std::span<const uint8_t>> spans(rows.begin(), rows.end());
    lineOffsets.push_back(writer.size());
    ASSERT_TRUE(writer.Line(spans, encoding));
  }

  ZykWriter writer;
  ZykImage expected;
  std::vector<size_t> lineOffsets;
};

enum class Source { kFile, kHost };

void PrintTo(Source source, std::ostream* os) {
  *os << (source == Source::kFile ? "file" : "host");
}

// Starts readings from a file (720-row window) or from the host's read function (320 rows).
class ZykLines : public ::testing::TestWithParam<Source> {
 protected:
  void TearDown() override { UninitFromFile(); }

  int32_t WindowRows() const { return GetParam() == Source::kFile ? 720 : 320; }

  bool Start(const std::vector<uint8_t>& bytes, size_t chunk = 4096) {
    if (GetParam() == Source::kFile) {
      file_ = std::make_unique<TempFile>(bytes);
      return InitFromFile(file_->c_str()) != 0;
    }
    source_ = std::make_unique<MemorySource>();
    source_->bytes = bytes;
    source_->chunk = chunk;
    return Init(&MemorySource::Read, source_.get()) != 0;
  }

  void ExpectPage(const ZykImage& expected) {
    std::vector<uint8_t> got;
    ASSERT_TRUE(FetchAll(expected.planes, static_cast<int32_t>(expected.heightLines),
                         static_cast<int32_t>(expected.LineBytes()), got));
    for (uint32_t line = 0; line < expected.heightLines; ++line) {
      for (uint32_t plane = 0; plane < expected.planes; ++plane) {
        const size_t at = (size_t{plane} * expected.heightLines + line) * expected.LineBytes();
        ASSERT_TRUE(std::equal(got.begin() + static_cast<std::ptrdiff_t>(at),
                               got.begin() + static_cast<std::ptrdiff_t>(at + expected.LineBytes()),
                               expected.Line(plane, line)))
            << "line " << line << " plane " << plane;
      }
    }
  }

  std::unique_ptr<TempFile> file_;
  std::unique_ptr<MemorySource> source_;
};

INSTANTIATE_TEST_SUITE_P(Sources, ZykLines, ::testing::Values(Source::kFile, Source::kHost),
                         [](const auto& p) { return p.param == Source::kFile ? "File" : "Host"; });

TEST_P(ZykLines, PageOfSeveralBlocksDecodesEveryLine) {
  Page page(1000, 2);
  for (uint32_t line = 0; line < 1000; ++line) {
    page.MarkedLine(line, 2, line % 2 == 0 ? LineEncoding::kRaw : LineEncoding::kPackBits);
  }
  page.writer.EndPage();
  ASSERT_TRUE(Start(page.writer.Take()));
  ExpectPage(page.expected);
}

TEST_P(ZykLines, AnyLineOfTheCurrentBlockButNoEarlierOne) {
  Page page(1000, 2);
  for (uint32_t line = 0; line < 1000; ++line) page.MarkedLine(line, 2);
  page.writer.EndPage();
  ASSERT_TRUE(Start(page.writer.Take()));
  const int32_t rows = WindowRows();
  uint8_t row[kLineBytes];
  // Last line of the first block first, then the first, across planes.
  for (const auto& [line, plane] : {std::pair{rows - 1, 1}, {0, 0}, {rows / 2, 1}, {0, 1}}) {
    ASSERT_TRUE(GetImageByLine(row, plane, line, kLineBytes)) << line;
    EXPECT_TRUE(std::equal(row, row + kLineBytes, page.expected.Line(plane, line)));
  }
  ASSERT_TRUE(GetImageByLine(row, 0, rows, kLineBytes));
  EXPECT_TRUE(std::equal(row, row + kLineBytes, page.expected.Line(0, rows)));
  EXPECT_FALSE(GetImageByLine(row, 0, rows - 1, kLineBytes));
  EXPECT_FALSE(GetImageByLine(row, 0, 0, kLineBytes));
  // Skipping whole blocks ahead works; the last line of the page is reachable.
  ASSERT_TRUE(GetImageByLine(row, 1, 999, kLineBytes));
  EXPECT_TRUE(std::equal(row, row + kLineBytes, page.expected.Line(1, 999)));
}

TEST_P(ZykLines, EmptyLineRunCrossesBlocks) {
  // 1500 lines: ten marked lines, one run of 1000 empty lines, the rest marked.
  Page page(1500, 2);
  for (uint32_t line = 0; line < 10; ++line) page.MarkedLine(line, 2);
  page.writer.EmptyLineRun(1000);
  for (uint32_t line = 1010; line < 1500; ++line) {
    if (line % 3 == 0) {
      page.writer.EmptyLine();
    } else {
      page.MarkedLine(line, 2, LineEncoding::kPackBits);
    }
  }
  page.writer.EndPage();
  ASSERT_TRUE(Start(page.writer.Take()));
  ExpectPage(page.expected);
}

TEST_P(ZykLines, RunsOfEveryLengthAroundBlockEnds) {
  const int32_t rows = WindowRows();
  for (const uint32_t run : {1u, 2u, static_cast<uint32_t>(rows - 1), static_cast<uint32_t>(rows),
                             static_cast<uint32_t>(rows + 1), 65535u}) {
    SCOPED_TRACE(run);
    const uint32_t height = 3 * static_cast<uint32_t>(rows);
    Page page(height, 1);
    const uint32_t start = static_cast<uint32_t>(rows) - 2;
    for (uint32_t line = 0; line < start; ++line) page.MarkedLine(line, 1);
    page.writer.EmptyLines(run);
    for (uint32_t line = start + run; line < height; ++line) page.MarkedLine(line, 1);
    page.writer.EndPage();
    ASSERT_TRUE(Start(page.writer.Take()));
    ExpectPage(page.expected);
  }
}

TEST_P(ZykLines, PlanesMissingFromALineAreBlank) {
  // The first block carries four planes; the rows of the second block that lie where they were
  // carry two planes only, so planes 2 and 3 must come out blank.
  const uint32_t rows = static_cast<uint32_t>(WindowRows());
  Page page(rows + 80, 4);
  for (uint32_t line = 0; line < rows; ++line) page.MarkedLine(line, 4);
  for (uint32_t line = rows; line < rows + 80; ++line) page.MarkedLine(line, 2);
  page.writer.EndPage();
  ASSERT_TRUE(Start(page.writer.Take()));
  ExpectPage(page.expected);
}

TEST_P(ZykLines, LineRecordsStoppingEarlyLeaveTheRestBlank) {
  Page page(50, 2);
  for (uint32_t line = 0; line < 7; ++line) page.MarkedLine(line, 2);
  page.writer.EndPage();  // 43 lines short
  ASSERT_TRUE(Start(page.writer.Take()));
  ExpectPage(page.expected);
}

TEST_P(ZykLines, FetchArgumentsAreChecked) {
  Page page(30, 3);
  for (uint32_t line = 0; line < 30; ++line) page.MarkedLine(line, 3);
  page.writer.EndPage();
  ASSERT_TRUE(Start(page.writer.Take()));

  std::vector<uint8_t> row(kLineBytes + 8, 0xEE);
  struct Case {
    const char* name;
    uint8_t* destination;
    int32_t plane;
    int32_t line;
    int32_t size;
  };
  const Case refused[] = {
      {"plane_equal_to_planes", row.data(), 3, 0, kLineBytes},
      {"negative_plane", row.data(), -1, 0, kLineBytes},
      {"size_one_short", row.data(), 0, 0, kLineBytes - 1},
      {"negative_size", row.data(), 0, 0, -1},
      {"null_destination", nullptr, 0, 0, kLineBytes},
      {"line_equal_to_height", row.data(), 0, 30, kLineBytes},
      {"negative_line", row.data(), 0, -1, kLineBytes},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(GetImageByLine(c.destination, c.plane, c.line, c.size)) << c.name;
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t b) { return b == 0xEE; })) << c.name;
  }
  // A larger buffer gets exactly one plane line.
  ASSERT_TRUE(GetImageByLine(row.data(), 2, 29, static_cast<int32_t>(row.size())));
  EXPECT_TRUE(std::equal(row.begin(), row.begin() + kLineBytes, page.expected.Line(2, 29)));
  EXPECT_TRUE(
      std::all_of(row.begin() + kLineBytes, row.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_P(ZykLines, FileCutInsideARecordFailsFromThatBlockOn) {
  // Three blocks; every line a record of its own. Cutting anywhere inside the line records of
  // a block lets the blocks before it decode and fails its first line and everything after.
  const uint32_t rows = static_cast<uint32_t>(WindowRows());
  const uint32_t height = 2 * rows + 40;
  Page page(height, 2);
  for (uint32_t line = 0; line < height; ++line) {
    if (line % 5 == 4) {
      page.lineOffsets.push_back(page.writer.size());
      page.writer.EmptyLine();
    } else {
      page.MarkedLine(line, 1 + line % 2,
                      line % 3 == 0 ? LineEncoding::kPackBits : LineEncoding::kRaw);
    }
  }
  const std::vector<uint8_t> whole = page.writer.bytes();

  // Cut inside the first line's record, in the middle of the file and inside the last record.
  const std::vector<uint32_t> cutLines = {0, rows + 3, height - 1};
  for (const uint32_t cutLine : cutLines) {
    const size_t begin = page.lineOffsets[cutLine];
    const size_t end = cutLine + 1 < height ? page.lineOffsets[cutLine + 1] : whole.size();
    // One byte of the first line record (its 0x1B) could still begin an end-page record that
    // would make the page empty: the start itself needs more and fails.
    if (cutLine == 0) {
      const std::vector<uint8_t> bytes(whole.begin(),
                                       whole.begin() + static_cast<std::ptrdiff_t>(begin + 1));
      EXPECT_FALSE(Start(bytes));
    }
    for (size_t cut = begin + (cutLine == 0 ? 2 : 1); cut < end; ++cut) {
      SCOPED_TRACE(testing::Message() << "line " << cutLine << " cut at " << cut);
      const std::vector<uint8_t> bytes(whole.begin(),
                                       whole.begin() + static_cast<std::ptrdiff_t>(cut));
      ASSERT_TRUE(Start(bytes));
      const uint32_t failingBlockStart = cutLine / rows * rows;
      uint8_t row[kLineBytes];
      for (uint32_t line = 0; line < failingBlockStart; ++line) {
        ASSERT_TRUE(GetImageByLine(row, 0, static_cast<int32_t>(line), kLineBytes));
        ASSERT_TRUE(std::equal(row, row + kLineBytes, page.expected.Line(0, line)));
      }
      EXPECT_FALSE(GetImageByLine(row, 0, static_cast<int32_t>(failingBlockStart), kLineBytes));
      EXPECT_FALSE(GetImageByLine(row, 0, static_cast<int32_t>(failingBlockStart), kLineBytes));
      EXPECT_FALSE(GetImageByLine(row, 1, static_cast<int32_t>(height - 1), kLineBytes));
    }
  }
}

TEST_P(ZykLines, RecordsLargerThanTheReadBuffer) {
  // 480,000 pixels: plane lines of 60,000 bytes; four raw planes make a record of 240 KB.
  constexpr uint32_t kWide = 480000;
  constexpr size_t kBytes = 60000;
  ZykImage expected;
  expected.widthPixels = kWide;
  expected.heightLines = 3;
  expected.planes = 4;
  expected.Allocate();
  ZykWriter writer;
  WriteHeader(writer, kWide, 3, 4, 1);
  for (uint32_t line = 0; line < 3; ++line) {
    std::vector<std::vector<uint8_t>> rows;
    for (uint32_t plane = 0; plane < 4; ++plane) {
      rows.push_back(MarkedRow(line, plane, kBytes));
      std::copy(rows.back().begin(), rows.back().end(), expected.Line(plane, line));
    }
    std::vector<std::span<const uint8_t>> spans(rows.begin(), rows.end());
    ASSERT_TRUE(writer.Line(spans, LineEncoding::kRaw));
  }
  writer.EndPage();
  ASSERT_TRUE(Start(writer.Take(), 128 * 1024));
  ExpectPage(expected);
  if (source_) {
    for (const auto& call : source_->calls) EXPECT_LE(call.minimum, call.capacity);
  }
}

// Entries that do not fit their plane line, and line records with more entries than planes.
TEST_P(ZykLines, OverlongEntriesAreCutToTheLine) {
  ZykImage expected;
  expected.widthPixels = kWidth;
  expected.heightLines = 5;
  expected.planes = 2;
  expected.Allocate();
  ZykWriter writer;
  WriteHeader(writer, kWidth, 5, 2, 1);

  // Line 0: a raw entry 10 bytes longer than the line.
  const std::vector<uint8_t> longRaw = MarkedRow(0, 0, kLineBytes + 10);
  std::copy(longRaw.begin(), longRaw.begin() + kLineBytes, expected.Line(0, 0));
  const std::span<const uint8_t> line0[] = {longRaw};
  ASSERT_TRUE(writer.LineEntries(false, line0));

  // Line 1: PackBits decoding to 3 lines' worth; the first line is kept.
  const std::vector<uint8_t> repeat = {static_cast<uint8_t>(-127), 0x5A, static_cast<uint8_t>(-127),
                                       0x5A};
  std::fill_n(expected.Line(1, 1), kLineBytes, 0x5A);
  const std::span<const uint8_t> line1[] = {{}, repeat};
  ASSERT_TRUE(writer.LineEntries(true, line1));

  // Line 2: a literal run of 6 announced, only 3 bytes left in the entry; then a repeat
  // without its byte.
  const std::vector<uint8_t> cutLiteral = {0x05, 0x11, 0x22, 0x33};
  const std::vector<uint8_t> bareRepeat = {0x01, 0x44, 0x55, 0xFD};
  expected.Line(0, 2)[0] = 0x11;
  expected.Line(0, 2)[1] = 0x22;
  expected.Line(0, 2)[2] = 0x33;
  expected.Line(1, 2)[0] = 0x44;
  expected.Line(1, 2)[1] = 0x55;
  const std::span<const uint8_t> line2[] = {cutLiteral, bareRepeat};
  ASSERT_TRUE(writer.LineEntries(true, line2));

  // Line 3: nine entries for a two-plane page; the extra ones are read over.
  std::vector<std::vector<uint8_t>> nine;
  for (uint32_t plane = 0; plane < 9; ++plane) nine.push_back(MarkedRow(3, plane, kLineBytes));
  std::copy(nine[0].begin(), nine[0].end(), expected.Line(0, 3));
  std::copy(nine[1].begin(), nine[1].end(), expected.Line(1, 3));
  std::vector<std::span<const uint8_t>> nineSpans(nine.begin(), nine.end());
  ASSERT_TRUE(writer.LineEntries(false, nineSpans));

  // Line 4: still in step after all that.
  const std::vector<uint8_t> last = MarkedRow(4, 1, kLineBytes);
  std::copy(last.begin(), last.end(), expected.Line(1, 4));
  const std::span<const uint8_t> line4[] = {{}, last};
  ASSERT_TRUE(writer.LineEntries(false, line4));
  writer.EndPage();

  ASSERT_TRUE(Start(writer.Take()));
  ExpectPage(expected);
}

TEST_P(ZykLines, MoreThanSixPlanesKeepsTheFirstSix) {
  ZykImage expected;
  expected.widthPixels = kWidth;
  expected.heightLines = 2;
  expected.planes = 6;
  expected.Allocate();
  ZykWriter writer;
  WriteHeader(writer, kWidth, 2, 8, 1);
  for (uint32_t line = 0; line < 2; ++line) {
    std::vector<std::vector<uint8_t>> rows;
    for (uint32_t plane = 0; plane < 8; ++plane) {
      rows.push_back(MarkedRow(line, plane, kLineBytes));
      if (plane < 6) std::copy(rows.back().begin(), rows.back().end(), expected.Line(plane, line));
    }
    std::vector<std::span<const uint8_t>> spans(rows.begin(), rows.end());
    ASSERT_TRUE(writer.Line(spans, LineEncoding::kPackBits));
  }
  writer.EndPage();
  ASSERT_TRUE(Start(writer.Take()));
  EXPECT_EQ(GetJobColors(), 6);
  ExpectPage(expected);
}

// What follows the page's last line.
TEST_P(ZykLines, RecordsAfterTheLines) {
  struct Case {
    const char* name;
    void (*tail)(ZykWriter&);
    bool decodes;
  };
  const Case cases[] = {
      {"end_page", [](ZykWriter& w) { w.EndPage(); }, true},
      {"nothing", [](ZykWriter&) {}, true},
      {"other_records_then_end_page",
       [](ZykWriter& w) {
         w.Resolution(1, 1);
         w.ControlWordLength(0x41 + 1, 0, 0, std::vector<uint8_t>(63, 0));
         w.EndPage();
       },
       true},
      {"garbage_after_end_page",
       [](ZykWriter& w) {
         w.EndPage();
         w.Bytes(std::vector<uint8_t>{1, 2, 3, 4, 5});
       },
       true},
      {"garbage",
       [](ZykWriter& w) {
         w.Bytes(std::vector<uint8_t>{1, 2, 3, 4, 5});
       },
       false},
      {"end_page_with_payload",
       [](ZykWriter& w) { w.ControlShort(0x41, 1, 0, std::vector<uint8_t>{0}); }, false},
      {"line_record_after_the_lines",
       [](ZykWriter& w) {
         w.EmptyLine();
         w.EndPage();
       },
       false},
      {"incomplete_record_after_the_lines",
       [](ZykWriter& w) {
         w.Bytes(std::vector<uint8_t>{0x1B, 0x53, 0x00});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(20, 1);
    for (uint32_t line = 0; line < 20; ++line) page.MarkedLine(line, 1);
    c.tail(page.writer);
    ASSERT_TRUE(Start(page.writer.Take()));
    uint8_t row[kLineBytes];
    EXPECT_EQ(GetImageByLine(row, 0, 0, kLineBytes), c.decodes);
    if (c.decodes) ExpectPage(page.expected);
  }
}

TEST(ZykHostReads, MisbehavingReadFunctionsFailTheReading) {
  Page page(10, 1);
  for (uint32_t line = 0; line < 10; ++line) page.MarkedLine(line, 1);
  page.writer.EndPage();
  const std::vector<uint8_t> bytes = page.writer.Take();

  // More bytes reported than the buffer holds.
  MemorySource over;
  over.bytes = bytes;
  over.overreport = 128 * 1024 + 1;
  EXPECT_EQ(Init(&MemorySource::Read, &over), 0);

  // Success without any byte, over and over, must not hang the reading.
  const ReadCallback nothing = [](void*, uint8_t*, int32_t, int32_t, int32_t*,
                                  int32_t* bytesRead) -> int32_t {
    *bytesRead = 0;
    return 1;
  };
  EXPECT_EQ(Init(nothing, nullptr), 0);

  // A header that arrives, then a host that stops delivering.
  MemorySource cut;
  cut.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(page.lineOffsets[3]));
  ASSERT_NE(Init(&MemorySource::Read, &cut), 0);
  uint8_t row[kLineBytes];
  EXPECT_FALSE(GetImageByLine(row, 0, 0, kLineBytes));
  Uninit();
}

}  // namespace
}  // namespace velmora::zyk::test
