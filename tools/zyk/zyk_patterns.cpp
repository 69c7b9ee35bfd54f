/*
 * Fills a plane image with generated test content. ParsePattern turns a name into a pattern, and
 * FillPattern allocates the image and writes its bytes. Bars and halftone depend only on position,
 * while the mostly blank and random patterns draw from one seeded generator. Adding, removing or
 * reordering draws therefore changes the page that a seed gives.
 */
#include "tools/zyk/zyk_patterns.h"

#include <cmath>

namespace velmora::zyk {

namespace {

// Small deterministic generator (xorshift32).
struct Random {
  // Must not be 0: shifts and XORs of zero give zero for ever.
  uint32_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

constexpr uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// Tone 0..64 at a pixel: slow waves, different per plane.
int ToneAt(uint32_t x, uint32_t y, uint32_t plane) {
  // The product of sine and cosine lies in -1..1, which the last line maps to 0..64.
  const double phase = plane * 1.3;
  const double v = std::sin(x * 0.004 + phase) * std::cos(y * 0.006 - phase);
  return static_cast<int>((v + 1.0) * 32.0);
}

void FillHalftone(ZykImage& image) {
  const uint32_t lineBytes = image.LineBytes();
  // Depth codes from 3 up hold four two-bit pixels per byte, lower ones eight one-bit pixels. The
  // mask sets all bits of a pixel, so a two-bit pixel is either 0 or 3.
  const uint32_t pixelsPerByte = image.depthCode >= 3 ? 4 : 8;
  const uint32_t bitsPerPixel = 8 / pixelsPerByte;
  const uint8_t pixelMask = static_cast<uint8_t>((1u << bitsPerPixel) - 1);
  for (uint32_t plane = 0; plane < image.planes; ++plane) {
    for (uint32_t y = 0; y < image.heightLines; ++y) {
      uint8_t* line = image.Line(plane, y);
      for (uint32_t b = 0; b < lineBytes && b * pixelsPerByte < image.widthPixels; ++b) {
        // The tone changes slowly: one value per byte is enough.
        const int tone = ToneAt(b * pixelsPerByte, y, plane);
        uint8_t byte = 0;
        for (uint32_t i = 0; i < pixelsPerByte; ++i) {
          const uint32_t x = b * pixelsPerByte + i;
          // The matrix holds 0..63 once each, so tone 0 sets nothing, 16 a quarter of an evenly
          // toned tile and 64 everything. Pixels past the width stay 0.
          if (x < image.widthPixels && tone > kBayer8[y & 7][x & 7]) {
            // The leftmost pixel takes the top bits: with two bits per pixel, i = 0 sets 0xC0 and
            // i = 1 sets 0x30.
            byte |= static_cast<uint8_t>(pixelMask << (8 - bitsPerPixel * (i + 1)));
          }
        }
        line[b] = byte;
      }
    }
  }
}

}  // namespace

// The match is exact, case included, and `pattern` is left alone when the name is unknown.
bool ParsePattern(std::string_view name, ZykPattern& pattern) {
  struct Entry {
    std::string_view name;
    ZykPattern pattern;
  };
  static constexpr Entry kNames[] = {{"blank", ZykPattern::kBlank},
                                     {"mostly-blank", ZykPattern::kMostlyBlank},
                                     {"bars", ZykPattern::kBars},
                                     {"halftone", ZykPattern::kHalftone},
                                     {"random", ZykPattern::kRandom}};
  for (const Entry& entry : kNames) {
    if (entry.name == name) {
      pattern = entry.pattern;
      return true;
    }
  }
  return false;
}

void FillPattern(ZykImage& image, ZykPattern pattern, uint32_t seed) {
  image.Allocate();
  const uint32_t lineBytes = image.LineBytes();
  // Seed 0 would stall the generator, so a fixed nonzero value replaces it.
  Random random{seed != 0 ? seed : 0x9E3779B9u};
  switch (pattern) {
    case ZykPattern::kBlank:
      break;
    case ZykPattern::kMostlyBlank:
      for (uint32_t plane = 0; plane < image.planes; ++plane) {
        for (uint32_t y = 0; y < image.heightLines; ++y) {
          // About one line in 16 gets a mark. The zero test also protects the modulo by lineBytes
          // below.
          if (random.Next() % 16 != 0 || lineBytes == 0) continue;
          uint8_t* line = image.Line(plane, y);
          const uint32_t start = random.Next() % lineBytes;
          // A mark is 1 to 24 bytes long and is cut at the end of the line.
          const uint32_t length = 1 + random.Next() % 24;
          for (uint32_t i = start; i < start + length && i < lineBytes; ++i) {
            line[i] = static_cast<uint8_t>(random.Next());
          }
        }
      }
      break;
    case ZykPattern::kBars:
      for (uint32_t plane = 0; plane < image.planes; ++plane) {
        // Bar widths count bytes, not pixels: 4 for plane 0, 7 for plane 1, 10 for plane 2. Each
        // line starts with an off bar.
        const uint32_t width = 4 + 3 * plane;
        for (uint32_t y = 0; y < image.heightLines; ++y) {
          uint8_t* line = image.Line(plane, y);
          for (uint32_t i = 0; i < lineBytes; ++i) line[i] = (i / width) % 2 != 0 ? 0xFF : 0x00;
        }
      }
      break;
    case ZykPattern::kHalftone:
      FillHalftone(image);
      break;
    case ZykPattern::kRandom:
      for (uint8_t& byte : image.pixels) byte = static_cast<uint8_t>(random.Next() >> 24);
      break;
  }
}

}  // namespace velmora::zyk
