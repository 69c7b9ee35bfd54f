// Files made by the Zyk writer decode to the image they were made from, in every encoding, and
// velmora-zykwrite turns a raw plane dump into such a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tools/zyk/zyk_patterns.h"
#include "tools/zyk/zyk_writer.h"
#include "zykreader.h"
#include "zykreader/zyk_test_support.h"

namespace velmora::zyk::test {
namespace {

// One round-trip case: the image to build, then the writer options to encode it with. The name
// also labels the case in test output, so it has to be unique and a valid test name.
struct RoundTrip {
  const char* name;
  ZykPattern pattern;
  uint32_t width;
  uint32_t height;
  uint8_t planes;
  uint8_t depth;
  LineEncoding encoding;
  bool emptyLineRecords;
  bool trimBlank;
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) {
  *os << c.name;
}

class ZykWriterRoundTrip : public ::testing::TestWithParam<RoundTrip> {
 protected:
  // Runs even when an ASSERT leaves the test body early, so the reading opened by one case is
  // closed before the next case starts.
  void TearDown() override { UninitFromFile(); }
};

TEST_P(ZykWriterRoundTrip, FileDecodesToTheImage) {
  const RoundTrip& c = GetParam();
  ZykImage image;
  image.widthPixels = c.width;
  image.heightLines = c.height;
  image.planes = c.planes;
  image.depthCode = c.depth;
  FillPattern(image, c.pattern, 11);
  ZykWriteOptions options;
  options.encoding = c.encoding;
  options.emptyLineRecords = c.emptyLineRecords;
  options.trimBlank = c.trimBlank;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeZyk(image, options, bytes));
  TempFile file(bytes);
  ASSERT_NE(InitFromFile(file.c_str()), 0);
  int32_t lineBits = 0, lines = 0, bpp = 0;
  ASSERT_TRUE(GetInfo(&lineBits, &lines, &bpp));
  // The reader reports the stored line in bits, padding included, so the width in pixels is no
  // substitute: 333 two-bit pixels are 666 bits, which do not end on a byte boundary.
  EXPECT_EQ(static_cast<uint32_t>(lineBits), image.LineBytes() * 8);
  EXPECT_EQ(static_cast<uint32_t>(lines), c.height);
  EXPECT_EQ(bpp, c.depth >= 3 ? 2 : 1);
  std::vector<uint8_t> got;
  ASSERT_TRUE(FetchAll(c.planes, lines, lineBits / 8, got));
  // FetchAll lays its rows out plane after plane, as image.pixels does, so a plain comparison
  // covers every byte, padding too. A mismatch says only that the images differ, not where.
  EXPECT_TRUE(got == image.pixels);
}

// The cases pair each encoding with trimmed and untrimmed lines and both pixel depths. The blank
// page has 70000 lines, more than a 16-bit line count can hold (65535).
INSTANTIATE_TEST_SUITE_P(
    Cases, ZykWriterRoundTrip,
    ::testing::Values(RoundTrip{"halftone_smallest", ZykPattern::kHalftone, 700, 800, 4, 1,
                                LineEncoding::kSmallest, true, true},
                      RoundTrip{"halftone_raw_untrimmed", ZykPattern::kHalftone, 700, 800, 4, 1,
                                LineEncoding::kRaw, false, false},
                      RoundTrip{"mostly_blank_packbits", ZykPattern::kMostlyBlank, 2000, 1500, 6, 1,
                                LineEncoding::kPackBits, true, true},
                      RoundTrip{"random_two_bits", ZykPattern::kRandom, 333, 730, 2, 3,
                                LineEncoding::kSmallest, true, true},
                      RoundTrip{"bars_two_bits_untrimmed", ZykPattern::kBars, 96, 721, 1, 4,
                                LineEncoding::kPackBits, false, false},
                      RoundTrip{"blank_page_of_runs", ZykPattern::kBlank, 5000, 70000, 4, 1,
                                LineEncoding::kSmallest, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ZykWriterPackBits, EncodesRunsAndLiterals) {
  const std::vector<uint8_t> data = {1, 2, 3, 3, 3, 3, 4, 5, 5};
  // A head byte up to 0x7F announces that many plus one literal bytes, and one above 0x80 repeats
  // the next byte 257 minus head times: 0x01 copies 1 and 2, 0xFD (253) gives four 3s, 0x02 copies
  // 4, 5, 5. The pair of 5s stays in the literal because a run of its own would save nothing.
  EXPECT_EQ(EncodePackBits(data), (std::vector<uint8_t>{0x01, 1, 2, 0xFD, 3, 0x02, 4, 5, 5}));
  std::vector<uint8_t> zeros(300, 0);
  // One head covers at most 128 bytes, so 300 zeros take three runs: 257 - 0x81 is 128, and 257 -
  // 0xD5 is 44.
  EXPECT_EQ(EncodePackBits(zeros),
            (std::vector<uint8_t>{0x81, 0, 0x81, 0, 0xD5, 0}));  // 128 + 128 + 44
  EXPECT_TRUE(EncodePackBits({}).empty());
}

TEST(ZykWriterControl, PicksTheSmallestHeadForm) {
  struct Case {
    size_t payload;
    uint8_t lengthByte;  // byte 2 of the record
    size_t headBytes;
  };
  // The low six bits hold a length up to 61 and the top two bits add 0 to 3, so 64 is 61 + 3
  // (0xFD). 0x3E moves to a length byte counted from 62, reaching 62 + 255 + 3 = 320, and 0x3F
  // starts the 8-byte head. The payloads sit on both sides of each change.
  const Case cases[] = {{0, 0x00, 4},   {61, 0x3D, 4},  {62, 0x7D, 4},
                        {64, 0xFD, 4},  {65, 0x3E, 5},  {317, 0x3E, 5},
                        {320, 0xFE, 5}, {321, 0x3F, 8}, {5000, 0x3F, 8}};
  for (const Case& c : cases) {
    ZykWriter writer;
    writer.Control(0x70, std::vector<uint8_t>(c.payload, 0x11));
    // Asserted rather than expected, because the index into the last head byte below relies on
    // this size.
    ASSERT_EQ(writer.size(), c.headBytes + c.payload) << c.payload;
    EXPECT_EQ(writer.bytes()[2], c.lengthByte) << c.payload;
    EXPECT_EQ(writer.bytes()[c.headBytes - 1], 0x70) << c.payload;
  }
}

TEST(ZykWriterLines, RefusesEntriesThatDoNotFit) {
  ZykWriter writer;
  const std::vector<uint8_t> big(kMaxEntryBytes + 1, 0x5A);
  const std::span<const uint8_t> planes[] = {big};
  EXPECT_FALSE(writer.Line(planes, LineEncoding::kRaw));
  // A refused line must leave no partial record behind, since the same writer goes on to take the
  // line in another encoding.
  EXPECT_TRUE(writer.bytes().empty());
  EXPECT_TRUE(writer.Line(planes, LineEncoding::kSmallest));  // PackBits makes it fit
  EXPECT_FALSE(writer.Line({}, LineEncoding::kRaw));
  // 62 is one past what the short form's base length can hold, and 61 is one below where the
  // length-byte form begins, so both explicit forms must refuse.
  EXPECT_FALSE(writer.ControlShort(1, 62, 0, std::vector<uint8_t>(62)));
  EXPECT_FALSE(writer.ControlByteLength(1, 0, 0, std::vector<uint8_t>(61)));
}

#ifdef ZYKWRITE_TOOL
TEST(ZykWriteTool, RawPlaneDumpBecomesAFileOfTheSameImage) {
  ZykImage image;
  image.widthPixels = 500;
  image.heightLines = 90;
  image.planes = 3;
  image.depthCode = 3;
  FillPattern(image, ZykPattern::kMostlyBlank, 5);
  TempFile dump(image.pixels);
  // Created empty to reserve a name. The tool then writes over it, and the destructor removes it.
  TempFile output;
  const std::string command = std::string(ZYKWRITE_TOOL) +
                              " --width 500 --height 90 --planes 3 --depth 3"
                              " --resolution 540x1080 --raw " +
                              dump.path() + " " + output.path() + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_NE(InitFromFile(output.c_str()), 0);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(GetResolution(&x, &y));
  EXPECT_EQ(x, 540);
  EXPECT_EQ(y, 1080);
  std::vector<uint8_t> got;
  ASSERT_TRUE(FetchAll(3, 90, static_cast<int32_t>(image.LineBytes()), got));
  EXPECT_TRUE(got == image.pixels);
  // A plain TEST has no fixture to close the reading, so it is closed here.
  UninitFromFile();

  // A dump of the wrong size is refused.
  TempFile shortDump(std::vector<uint8_t>(10));
  // Ten bytes cannot match: a single one-bit plane of 500 by 90 pixels already needs more than
  // 5600.
  const std::string refused = std::string(ZYKWRITE_TOOL) + " --width 500 --height 90 --raw " +
                              shortDump.path() + " " + output.path() + " 2> /dev/null";
  EXPECT_NE(std::system(refused.c_str()), 0);
}
#endif

}  // namespace
}  // namespace velmora::zyk::test
