// Writes the seed corpus of the zykreader fuzz target: small valid pages in every encoding and
// header form, and broken ones (cut, malformed, oversized).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/zyk/zyk_patterns.h"
#include "tools/zyk/zyk_writer.h"

namespace {

using namespace velmora::zyk;

// Set in main before the first Save, which puts it in front of each file name.
std::string gFolder;
int gWritten = 0;

// A failed write is reported and left out of the count, and the remaining seeds are still
// attempted.
void Save(const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = gFolder + "/" + name;
  if (!SaveBytes(path, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return;
  }
  ++gWritten;
}

// Gives a page that has passed through the regular encoder. The seeds that need unusual or broken
// records are written record by record in main instead.
std::vector<uint8_t> Image(ZykPattern pattern, uint32_t width, uint32_t height, uint8_t planes,
                           uint8_t depth, LineEncoding encoding, bool emptyRecords = true) {
  ZykImage image;
  image.widthPixels = width;
  image.heightLines = height;
  image.planes = planes;
  image.depthCode = depth;
  FillPattern(image, pattern, 3);
  ZykWriteOptions options;
  options.encoding = encoding;
  options.emptyLineRecords = emptyRecords;
  std::vector<uint8_t> bytes;
  EncodeZyk(image, options, bytes);
  return bytes;
}

// Stops right after the page begins, so the caller goes straight on with line records and decides
// itself whether the page gets an end.
void Header(ZykWriter& w, uint32_t width, uint32_t height, uint8_t colours, uint8_t depth) {
  w.Resolution(720, 720);
  w.ImageSize(width, height);
  w.Colours(colours);
  w.Depth(depth);
  w.BeginPage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zykreader_make_corpus FOLDER\n", stderr);
    return 2;
  }
  gFolder = argv[1];

  Save("halftone-smallest.zyk",
       Image(ZykPattern::kHalftone, 64, 40, 4, 1, LineEncoding::kSmallest));
  Save("bars-raw-2bit.zyk", Image(ZykPattern::kBars, 40, 12, 2, 3, LineEncoding::kRaw, false));
  Save("mostly-blank-blocks.zyk",
       Image(ZykPattern::kMostlyBlank, 32, 700, 2, 1, LineEncoding::kPackBits));
  Save("random-packbits.zyk", Image(ZykPattern::kRandom, 48, 10, 3, 4, LineEncoding::kPackBits));

  {
    ZykWriter w;
    // The page announces 900 lines but ends without a single line record.
    Header(w, 100, 900, 0x86, 1);
    w.EndPage();
    Save("empty-page.zyk", w.Take());
  }
  {
    // Every head form: short with h, n = 62, n = 63, then the header records.
    ZykWriter w;
    w.ControlShort(0x22, 4, 1, std::vector<uint8_t>(5, 1));
    w.ControlByteLength(0x30, 2, 1, std::vector<uint8_t>(65, 2));
    w.ControlWordLength(0x31, 3, 2, std::vector<uint8_t>(68, 0x1B));
    w.Resolution(360, 720);
    w.ImageSizeWide(70, 3);
    w.Colours(2);
    w.BeginPage();
    // In PackBits terms 0xFE repeats 0xAA three times and 0x02 copies the next three bytes, giving
    // six bytes. In the second entry 0x80 does nothing and 0x00 copies the single byte 0x11.
    const std::vector<uint8_t> a = {0xFE, 0xAA, 0x02, 1, 2, 3};
    const std::vector<uint8_t> b = {0x80, 0x00, 0x11};
    const std::span<const uint8_t> entries[] = {a, b};
    w.LineEntries(true, entries);
    w.EmptyLine();
    w.EmptyLineRun(1);
    w.ControlShort(0x50, 1, 0, std::vector<uint8_t>{9});
    w.EndPage();
    Save("head-forms.zyk", w.Take());
  }
  {
    // Eight planes announced, entries longer than the lines, a literal cut by its entry.
    ZykWriter w;
    Header(w, 32, 4, 8, 1);
    std::vector<std::vector<uint8_t>> rows(8, std::vector<uint8_t>(9, 0x5C));
    // The spans only point into rows, so rows must stay alive and unchanged until LineEntries has
    // run.
    std::vector<std::span<const uint8_t>> spans(rows.begin(), rows.end());
    w.LineEntries(false, spans);
    // Each 0x81 repeats its byte 128 times, so four packed bytes unfold to 256 for a line of 32
    // pixels.
    const std::vector<uint8_t> overlong = {0x81, 0x01, 0x81, 0x02};
    // 0x7F announces 128 literal bytes, but the entry ends after two.
    const std::vector<uint8_t> cut = {0x7F, 0x01, 0x02};
    const std::span<const uint8_t> packed[] = {overlong, cut};
    w.LineEntries(true, packed);
    w.EmptyLines(2);
    w.EndPage();
    Save("overlong-entries.zyk", w.Take());
  }
  {
    std::vector<uint8_t> whole = Image(ZykPattern::kHalftone, 64, 20, 2, 1, LineEncoding::kRaw);
    // Multiplying first keeps two thirds in whole bytes: 1000 would become 666.
    whole.resize(whole.size() * 2 / 3);
    Save("cut-in-record.zyk", whole);
  }
  {
    ZykWriter w;
    Header(w, 32, 30, 1, 1);
    // Covers 20 of the 30 announced lines, so the stray bytes arrive while lines are still due.
    w.EmptyLineRun(20);
    w.Bytes(std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04, 0x05});
    Save("garbage-in-lines.zyk", w.Take());
  }
  {
    ZykWriter w;
    Header(w, 32, 5, 1, 1);
    w.EmptyLines(5);
    // Written through the general control call because this page end has to carry two payload
    // bytes.
    w.ControlShort(0x41, 2, 0, std::vector<uint8_t>{1, 2});
    Save("end-page-with-payload.zyk", w.Take());
  }
  {
    ZykWriter w;
    Header(w, 32, 5, 1, 1);
    w.EmptyLine();
    w.EndPage();
    // These bytes follow the page end, which itself comes after one of five announced lines.
    w.Bytes(std::vector<uint8_t>{0x1B, 0x54, 0x00});
    Save("early-end-page.zyk", w.Take());
  }
  {
    ZykWriter w;
    // Header is not used here, because the odd record has to sit between the image size and the
    // page start.
    w.ImageSize(32, 2);
    w.ControlShort(1, 3, 0, std::vector<uint8_t>{1, 2, 3});
    w.BeginPage();
    Save("bad-payload-length.zyk", w.Take());
  }
  {
    ZykWriter w;
    Header(w, 32, 0, 1, 1);
    w.EmptyLine();
    w.EndPage();
    Save("zero-height.zyk", w.Take());
  }
  {
    ZykWriter w;
    // The width is 16 below 2^32, so 32-bit size arithmetic wraps: adding 31 to round up would
    // give 15.
    Header(w, 0xFFFFFFF0u, 1, 6, 4);
    w.EmptyLine();
    Save("huge-width.zyk", w.Take());
  }
  {
    ZykWriter w;
    Header(w, 32, 0x7FFFFFFF, 1, 1);
    // Four runs of 65535 make 262140 empty lines, far short of the announced 2147483647, and one
    // line with data follows them.
    for (int i = 0; i < 4; ++i) w.EmptyLineRun(0xFFFF);
    const std::vector<uint8_t> row = {0xF0, 0x0F};
    const std::span<const uint8_t> planes[] = {row};
    w.LineEntries(false, planes);
    Save("huge-height.zyk", w.Take());
  }
  std::printf("wrote %d files to %s\n", gWritten, gFolder.c_str());
  return 0;
}
