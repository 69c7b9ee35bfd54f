// Writes the seed corpus of the raster_header fuzz target: small valid print files (their stored
// lines fit all three readers), files with every header field out of range, and cut files.
// Usage: raster_header_make_corpus <folder>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "support/corpus_writer.h"

using namespace velmora::fuzz_corpus;

namespace {

constexpr uint8_t kAllReaders = 3 << 3;
constexpr uint8_t kRealFlush = 1 << 5;

uint8_t Reader(uint8_t kind) {
  return static_cast<uint8_t>(kind << 3);
}

struct Header {
  // Bytes 0..3: options of the fuzz target (copies, seamless, readers, flushes, print length);
  // by default one copy read by all three readers.
  uint8_t options = 1 | kAllReaders;
  uint8_t lengthMm = 0;
  uint16_t xResolution = 300;
  uint16_t yResolution = 600;
  uint32_t rowBytes = 0;  // 0: the Wasatch rule, which then fits every reader
  uint32_t lines = 12;
  int32_t width = 32;
  uint8_t colours = 5;
  uint32_t bits = 2;
};

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  velmora::PutU16(b.data() + at, v);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  velmora::PutU32(b.data() + at, v);
}

uint32_t RowBytes(const Header& h) {
  if (h.rowBytes != 0) return h.rowBytes;
  const uint64_t bits = static_cast<uint64_t>(h.width < 0 ? 0 : h.width) * h.bits;
  return static_cast<uint32_t>((bits + 63) / 64 * 8);
}

// The header and `storedLines` lines of `colours` planes; `cut` bytes are dropped at the end.
std::vector<uint8_t> File(const Header& h, uint32_t storedLines, size_t cut = 0) {
  std::vector<uint8_t> b(48, 0);
  b[0] = h.options;
  b[1] = h.lengthMm;
  Put16(b, 4, h.xResolution);
  Put16(b, 8, h.yResolution);
  Put32(b, 12, RowBytes(h));
  Put32(b, 16, h.lines);
  Put32(b, 20, static_cast<uint32_t>(h.width));
  b[28] = h.colours;
  Put32(b, 32, h.bits);
  const uint32_t row = RowBytes(h);
  for (uint32_t y = 0; y < storedLines; ++y) {
    for (uint32_t p = 0; p < h.colours; ++p) {
      for (uint32_t x = 0; x < row; ++x) {
        // A sparse pattern of all three drop sizes, different in every plane.
        const uint32_t v = (x * 7 + y * 3 + p * 5) % 11;
        b.push_back(v < 3 ? static_cast<uint8_t>((v + 1) << (2 * (x % 4))) : 0);
      }
    }
  }
  b.resize(b.size() - std::min(cut, b.size()));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  gFolder = argv[1];

  Header h;
  Save("one-copy.prn", File(h, 12));
  Header flushed = h;
  for (uint8_t kind = 0; kind < 3; ++kind) {
    flushed.options = static_cast<uint8_t>(1 | Reader(kind) | kRealFlush);
    const std::string name = "real-flush-" + std::to_string(kind) + ".prn";
    Save(name.c_str(), File(flushed, 12));
  }
  Header copies = h;
  copies.options = 3 | Reader(0);
  Save("three-copies.prn", File(copies, 12));
  copies.options = 3 | 4 | Reader(1);
  Save("three-copies-seamless.prn", File(copies, 12));
  Header byLength = h;
  byLength.options = Reader(2);
  byLength.lengthMm = 2;
  Save("by-length.prn", File(byLength, 12));
  Header photo = h;
  photo.width = 20;
  photo.rowBytes = 5;
  photo.options = 1 | Reader(1);
  Save("photoprint-rows.prn", File(photo, 12));
  Header fine = h;
  fine.xResolution = 450;
  fine.yResolution = 2400;
  fine.lines = 40;
  fine.options = 1 | Reader(0);
  Save("fine-resolution.prn", File(fine, 40));
  Header mid = h;
  mid.xResolution = 360;
  mid.yResolution = 1200;
  mid.options = 1 | Reader(2);
  Save("mid-resolution.prn", File(mid, 12));
  Header wide = h;
  wide.xResolution = 270;
  wide.width = 1100;  // about 103 mm: just inside the width the target's printer allows
  wide.lines = 2;
  Save("widest.prn", File(wide, 2));
  wide.width = 1400;  // about 132 mm: refused by the width check
  Save("too-wide.prn", File(wide, 1));

  Save("empty.prn", {});
  Save("cut-header.prn", File(h, 0, 1));
  Save("header-only.prn", File(h, 0));
  Save("cut-last-plane.prn", File(h, 3, 5));
  Header lines = h;
  lines.lines = 0;
  Save("zero-lines.prn", File(lines, 2));
  lines.lines = 1;
  Save("one-line.prn", File(lines, 2));
  lines.lines = 0xFFFFFFFF;
  Save("huge-lines.prn", File(lines, 4));

  Header bad = h;
  bad.width = -1;
  Save("negative-width.prn", File(bad, 0));
  bad.width = 0;
  Save("zero-width.prn", File(bad, 2));
  bad.width = 0x7FFFFFFF;
  bad.rowBytes = 16;
  Save("huge-width.prn", File(bad, 1));
  bad = h;
  bad.bits = 0x80000000u;  // width x bits beyond 32 bits
  bad.rowBytes = 16;
  Save("huge-bits.prn", File(bad, 1));
  bad.bits = 0;
  Save("zero-bits.prn", File(bad, 2));
  bad.bits = 4;
  bad.rowBytes = 0;
  Save("four-bits.prn", File(bad, 2));
  bad = h;
  bad.rowBytes = 0xFFFFFFFF;
  Save("huge-row-bytes.prn", File(bad, 0));
  bad.rowBytes = 3;  // fewer than the width needs
  Save("short-row-bytes.prn", File(bad, 2));
  bad.rowBytes = 204800;
  bad.lines = 1;
  Save("row-bytes-at-buffer.prn", File(bad, 0));
  bad = h;
  bad.colours = 0;
  Save("no-colours.prn", File(bad, 2));
  bad.colours = 6;
  Save("six-colours.prn", File(bad, 2));
  bad.colours = 255;
  Save("many-colours.prn", File(bad, 1));
  bad = h;
  bad.xResolution = 0;
  Save("zero-x-resolution.prn", File(bad, 2));
  bad.xResolution = 301;
  Save("odd-x-resolution.prn", File(bad, 2));
  bad = h;
  bad.yResolution = 0;
  bad.options = kAllReaders;
  Save("zero-y-resolution-by-length.prn", File(bad, 2));
  bad.yResolution = 900;
  Save("odd-y-resolution.prn", File(bad, 2));

  std::printf("wrote %d files\n", gWritten);
  return 0;
}
