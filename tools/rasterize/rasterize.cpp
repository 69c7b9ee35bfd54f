/*
 * Separates RGBA pixels into dithered ink planes and writes them as a print file. Separate asks
 * DitherLevel for one level per plane and pixel; WritePrintFile then hands the planes to the Zyk
 * output or has EncodeRasterFile build header and packed lines in memory. StoredLineBytes gives
 * the line stride that the header, the buffer size and the packing must agree on.
 */
#include "tools/rasterize/rasterize.h"

#include <algorithm>
#include <cstdio>

#include "base/byte_order.h"

namespace velmora::rasterize {

namespace {

// Each rank 0..15 occurs once, so a flat tone rounds up on an even share of every 4 x 4 tile.
constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
constexpr uint32_t kHeaderBytes = 48;

}  // namespace

PlaneImage BlankPlanes(uint32_t width, uint32_t height) {
  PlaneImage p;
  p.width = width;
  p.height = height;
  for (auto& plane : p.levels) plane.assign(size_t(width) * height, 0);
  return p;
}

// The amount is split into a whole level and a rest that decides, pixel by pixel, whether to round
// up. Amount 100 gives 300, so level 1 and rest 45; that exceeds the thresholds 8, 24 and 40, so 3
// of 16 pixels get level 2 and the others 1.
uint8_t DitherLevel(uint8_t amount, uint32_t x, uint32_t y) {
  const uint32_t scaled = amount * 3u;
  const uint32_t base = scaled / 255;
  const uint32_t rest = scaled % 255;
  const uint32_t threshold = kBayer[y % 4][x % 4] * 16u + 8u;
  return static_cast<uint8_t>(std::min<uint32_t>(3, base + (rest > threshold ? 1 : 0)));
}

PlaneImage Separate(const Image& image, bool whiteFromAlpha) {
  PlaneImage out = BlankPlanes(image.width, image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* px = &image.rgba[(size_t(y) * image.width + x) * 4];
      const uint32_t a = px[3];
      // Ink amounts of the pixel laid over the paper white.
      uint32_t ink[3];
      // The 127 rounds the division to nearest: a channel of 0 at alpha 128 gives 32512 / 255 =
      // 127, so ink 128.
      for (int i = 0; i < 3; ++i) ink[i] = 255 - (px[i] * a + 255 * (255 - a) + 127) / 255;
      // The share common to all three inks moves to black: 200, 150 and 100 become black 100 and
      // colours 100, 50 and 0.
      const uint32_t k = std::min({ink[0], ink[1], ink[2]});
      out.SetLevel(0, x, y, DitherLevel(static_cast<uint8_t>(k), x, y));
      for (int i = 0; i < 3; ++i)
        out.SetLevel(1 + i, x, y, DitherLevel(static_cast<uint8_t>(ink[i] - k), x, y));
      out.SetLevel(kWhitePlane, x, y,
                   whiteFromAlpha ? DitherLevel(static_cast<uint8_t>(a), x, y) : 0);
    }
  }
  return out;
}

// For 100 pixels, which are 200 bits, Wasatch gives 32 bytes and the 32-bit rounding 28.
uint32_t StoredLineBytes(const Options& options, uint32_t width) {
  const uint64_t bits = uint64_t(width) * 2;
  switch (options.kind) {
    case FileKind::Wasatch:
      return static_cast<uint32_t>((bits + 63) / 64 * 8);
    case FileKind::Zyk:  // two 1-bit lines of whole 32-pixel words
      return static_cast<uint32_t>((uint64_t(width) + 31) / 32 * 8);
    default:
      return options.storedLineBytes ? options.storedLineBytes
                                     : static_cast<uint32_t>((bits + 31) / 32 * 4);
  }
}

// Levels 3, 1, 0, 2 pack to 0xD2. A line too short for the width is cut, not overrun.
void PackLine(const uint8_t* levels, uint32_t width, uint8_t* out, uint32_t bytes) {
  std::fill(out, out + bytes, 0);
  for (uint32_t x = 0; x < width && x / 4 < bytes; ++x) {
    out[x / 4] |= static_cast<uint8_t>((levels[x] & 3) << (6 - 2 * (x % 4)));
  }
}

std::vector<uint8_t> EncodeRasterFile(const PlaneImage& planes, const Options& options) {
  const uint32_t lineBytes = StoredLineBytes(options, planes.width);
  std::vector<uint8_t> file(kHeaderBytes + size_t(lineBytes) * kPlanes * planes.height, 0);
  uint8_t* h = file.data();
  PutU16(h + 4, options.xResolution);
  PutU16(h + 8, options.yResolution);
  PutU32(h + 12, lineBytes);
  PutU32(h + 16, planes.height);
  PutU32(h + 20, planes.width);
  h[28] = kPlanes;
  PutU32(h + 32, 2);
  uint8_t* line = h + kHeaderBytes;
  // Lines are interleaved: all planes of one row come before the next row.
  for (uint32_t y = 0; y < planes.height; ++y) {
    for (int p = 0; p < kPlanes; ++p) {
      PackLine(&planes.levels[p][size_t(y) * planes.width], planes.width, line, lineBytes);
      line += lineBytes;
    }
  }
  return file;
}

bool WriteZykFile(const PlaneImage& planes, const Options& options, const std::string& path,
                  std::string* error);

bool WritePrintFile(const PlaneImage& planes, const Options& options, const std::string& path,
                    std::string* error) {
  if (options.kind == FileKind::Zyk) return WriteZykFile(planes, options, path, error);
  // Refuses a given length that would make PackLine cut pixels; 101 pixels need at least 26 bytes.
  if (options.kind != FileKind::Wasatch && options.storedLineBytes != 0 &&
      options.storedLineBytes < (uint64_t(planes.width) * 2 + 7) / 8) {
    *error = "stored line bytes below the image width";
    return false;
  }
  const std::vector<uint8_t> file = EncodeRasterFile(planes, options);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot create " + path;
    return false;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // The file is closed even after a short write, and buffered data may fail only at the close.
  if (std::fclose(f) != 0 || !written) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace velmora::rasterize
