// velmora-zykwrite: writes a Zyk raster file from a generated pattern or a raw plane dump.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zyk/zyk_patterns.h"
#include "tools/zyk/zyk_writer.h"

namespace {

using velmora::zyk::LineEncoding;
using velmora::zyk::ZykImage;
using velmora::zyk::ZykPattern;
using velmora::zyk::ZykWriteOptions;

void Usage() {
  std::fputs(
      "usage: velmora-zykwrite --width PIXELS --height LINES [options] OUTPUT\n"
      "  --planes N          colour planes, 1..127 (default 4)\n"
      "  --depth CODE        pixel depth code: 1, 2 one bit per pixel; 3, 4 two (default 1)\n"
      "  --resolution XxY    resolution in dpi (default 720x720)\n"
      "  --pattern NAME      blank, mostly-blank, bars, halftone, random (default bars)\n"
      "  --seed N            seed of the random parts of a pattern (default 1)\n"
      "  --raw FILE          take the planes from FILE instead: every line of plane 0, then of\n"
      "                      plane 1 and so on, each line ((width + 31) / 32) * 4 bytes (twice\n"
      "                      that for depth 3 and 4)\n"
      "  --encoding E        raw, packbits or smallest per line (default smallest)\n"
      "  --no-empty-records  write blank lines as line records too\n"
      "  --no-trim           keep blank planes and zero bytes at the end of lines\n"
      "  --no-end-page       leave out the end-page record\n",
      stderr);
}

// Accepts a whole decimal string no greater than `max`. The '-' test is needed because strtoul
// negates "-1" into a huge unsigned value instead of failing. `value` is overwritten even when the
// result is false, so callers may use it only after true.
bool ParseNumber(const char* text, unsigned long max, unsigned long& value) {
  if (text == nullptr || *text == '\0') return false;
  // strtoul sets errno on overflow but never clears it. Where unsigned long has 32 bits, an
  // overflowing number comes back as 0xFFFFFFFF and would pass that limit, so errno alone gives it
  // away.
  errno = 0;
  char* end = nullptr;
  value = std::strtoul(text, &end, 10);
  return errno == 0 && *end == '\0' && value <= max && text[0] != '-';
}

// "300x600" gives 300 and 600, and "600" gives 600 for both. "300x" fails on the empty second
// half, "1x2x3" on the 'x' left in "2x3". `x` and `y` are written only once everything has parsed.
bool ParseResolution(const char* text, uint16_t& x, uint16_t& y) {
  if (text == nullptr) return false;
  const char* cross = std::strchr(text, 'x');
  unsigned long vx = 0;
  unsigned long vy = 0;
  if (cross == nullptr) {
    if (!ParseNumber(text, 0xFFFF, vx)) return false;
    vy = vx;
  } else {
    // ParseNumber insists on reaching a terminator, so the first half needs its own copy; the
    // second half already ends with the argument.
    const std::string first(text, cross);
    if (!ParseNumber(first.c_str(), 0xFFFF, vx) || !ParseNumber(cross + 1, 0xFFFF, vy)) {
      return false;
    }
  }
  x = static_cast<uint16_t>(vx);
  y = static_cast<uint16_t>(vy);
  return true;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart, and it
  // must be asked before fclose.
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  ZykImage image;
  ZykWriteOptions options;
  ZykPattern pattern = ZykPattern::kBars;
  unsigned long seed = 1;
  const char* rawPath = nullptr;
  const char* outputPath = nullptr;
  bool haveWidth = false;
  bool haveHeight = false;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The next argument is only peeked at; the branch that uses it skips it with ++i. A bad number
    // makes its branch's condition false, so "--planes 200" (above 127) falls through to the last
    // else and ends in the usage text.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    unsigned long number = 0;
    if (arg == "--width" && ParseNumber(value, 0xFFFFFFFFul, number)) {
      image.widthPixels = static_cast<uint32_t>(number);
      haveWidth = true;
      ++i;
    } else if (arg == "--height" && ParseNumber(value, 0xFFFFFFFFul, number)) {
      image.heightLines = static_cast<uint32_t>(number);
      haveHeight = true;
      ++i;
    } else if (arg == "--planes" && ParseNumber(value, 127, number)) {
      image.planes = static_cast<uint8_t>(number);
      ++i;
    } else if (arg == "--depth" && ParseNumber(value, 15, number)) {
      image.depthCode = static_cast<uint8_t>(number);
      ++i;
    } else if (arg == "--resolution" &&
               ParseResolution(value, image.xResolution, image.yResolution)) {
      ++i;
    } else if (arg == "--pattern" && value != nullptr &&
               velmora::zyk::ParsePattern(value, pattern)) {
      ++i;
    } else if (arg == "--seed" && ParseNumber(value, 0xFFFFFFFFul, seed)) {
      ++i;
    } else if (arg == "--raw" && value != nullptr) {
      rawPath = value;
      ++i;
    } else if (arg == "--encoding" && value != nullptr) {
      const std::string_view name = value;
      if (name == "raw") {
        options.encoding = LineEncoding::kRaw;
      } else if (name == "packbits") {
        options.encoding = LineEncoding::kPackBits;
      } else if (name == "smallest") {
        options.encoding = LineEncoding::kSmallest;
      } else {
        Usage();
        return 2;
      }
      ++i;
    } else if (arg == "--no-empty-records") {
      options.emptyLineRecords = false;
    } else if (arg == "--no-trim") {
      options.trimBlank = false;
    } else if (arg == "--no-end-page") {
      options.endPage = false;
    } else if (!arg.empty() && arg[0] != '-' && outputPath == nullptr) {
      outputPath = argv[i];
    } else {
      Usage();
      return 2;
    }
  }
  // Flags rather than zero tests, so an explicit "--width 0" counts as given.
  if (!haveWidth || !haveHeight || outputPath == nullptr) {
    Usage();
    return 2;
  }

  // The 64-bit first factor keeps the product from being cut to 32 bits. For 1000 pixels at depth
  // 1, a line takes ((1000 + 31) / 32) * 4 = 128 bytes, so 4 planes of 100 lines need 51200.
  const uint64_t pageBytes = uint64_t{image.planes} * image.heightLines * image.LineBytes();
  if (pageBytes > (uint64_t{1} << 32)) {
    std::fprintf(stderr, "velmora-zykwrite: a page of %llu bytes is too large\n",
                 static_cast<unsigned long long>(pageBytes));
    return 1;
  }
  if (rawPath != nullptr) {
    std::vector<uint8_t> raw;
    if (!ReadWholeFile(rawPath, raw)) {
      std::fprintf(stderr, "velmora-zykwrite: cannot read %s\n", rawPath);
      return 1;
    }
    // EncodeZyk also returns false for a size mismatch, but its failure is reported below as a
    // line that does not fit, so a wrong dump size has to be caught here.
    if (raw.size() != pageBytes) {
      std::fprintf(stderr, "velmora-zykwrite: %s has %zu bytes, the page needs %llu\n", rawPath,
                   raw.size(), static_cast<unsigned long long>(pageBytes));
      return 1;
    }
    image.pixels = std::move(raw);
  } else {
    velmora::zyk::FillPattern(image, pattern, static_cast<uint32_t>(seed));
  }

  std::vector<uint8_t> file;
  // The whole file is built in memory first, so a failed encoding leaves an existing output file
  // untouched.
  if (!velmora::zyk::EncodeZyk(image, options, file)) {
    std::fputs("velmora-zykwrite: a line does not fit a line record (entries hold 65535 bytes)\n",
               stderr);
    return 1;
  }
  if (!velmora::zyk::SaveBytes(outputPath, file)) {
    std::fprintf(stderr, "velmora-zykwrite: cannot write %s\n", outputPath);
    return 1;
  }
  std::printf("%s: %u x %u pixels, %u planes, depth %u, %zu bytes\n", outputPath, image.widthPixels,
              image.heightLines, image.planes, image.depthCode, file.size());
  return 0;
}
