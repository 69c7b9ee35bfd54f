// The rasterizer: separation and dither levels, the white plane, the stored line lengths, the
// raster file layout and reading PNG files.
#include "tools/rasterize/rasterize.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace velmora::rasterize {
namespace {

// Feeds small images with known pixels to the rasterizer and compares levels, line lengths and
// file bytes with values worked out by hand. Solid fills every pixel with one RGBA colour, row by
// row, so a difference between pixels after Separate can only come from dithering. The layout test
// starts from blank planes instead and sets single pixels, so that each one can be found again in
// the encoded bytes.
Image Solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Image img;
  img.width = w;
  img.height = h;
  for (uint32_t i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {r, g, b, a});
  return img;
}

TEST(Rasterize, QuarterStepsOfInkGiveExactLevelsEverywhere) {
  // Ink is 255 minus the channel value, and one level is 85. Level 2 means 170 of ink, so the
  // channel is 85.
  const uint8_t amounts[4] = {0, 85, 170, 255};
  for (int level = 0; level < 4; ++level) {
    const uint8_t v = static_cast<uint8_t>(255 - amounts[level]);
    struct Ink {
      Image image;
      int plane;
    } inks[] = {
        {Solid(8, 8, v, v, v, 255), 0},      // grey: black only, after under-colour removal
        {Solid(8, 8, v, 255, 255, 255), 1},  // cyan
        {Solid(8, 8, 255, v, 255, 255), 2},  // magenta
        {Solid(8, 8, 255, 255, v, 255), 3},  // yellow
    };
    for (const Ink& ink : inks) {
      const PlaneImage p = Separate(ink.image, false);
      for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
          for (int plane = 0; plane < kPlanes; ++plane) {
            // The other planes must stay empty: grey may leave nothing in the three colour planes.
            EXPECT_EQ(p.Level(plane, x, y), plane == ink.plane ? level : 0)
                << "level " << level << " plane " << plane << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(Rasterize, InBetweenAmountsAreDitheredBetweenTheNeighbouringLevels) {
  // 128 lies between levels 1 (85) and 2 (170), half way: half the pixels of a 4 x 4 cell.
  const PlaneImage p = Separate(Solid(4, 4, 127, 255, 255, 255), false);
  int ones = 0, twos = 0;
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      const uint8_t l = p.Level(1, x, y);
      ones += l == 1;
      twos += l == 2;
    }
  }
  // A sum of 16 means that no pixel fell to level 0 or rose to 3.
  EXPECT_EQ(ones + twos, 16);
  EXPECT_EQ(twos, 8);
}

TEST(Rasterize, WhiteComesFromTheAlphaChannel) {
  const PlaneImage opaque = Separate(Solid(4, 4, 255, 255, 255, 255), true);
  const PlaneImage clear = Separate(Solid(4, 4, 0, 0, 0, 0), true);
  // Opaque, but without the request for white, so the white plane must stay empty.
  const PlaneImage none = Separate(Solid(4, 4, 0, 0, 0, 255), false);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(opaque.Level(kWhitePlane, x, y), 3);
      EXPECT_EQ(opaque.Level(0, x, y), 0) << "paper white carries no colour";
      EXPECT_EQ(clear.Level(kWhitePlane, x, y), 0);
      EXPECT_EQ(clear.Level(0, x, y), 0) << "a transparent black pixel carries no colour";
      EXPECT_EQ(none.Level(kWhitePlane, x, y), 0);
      EXPECT_EQ(none.Level(0, x, y), 3);
    }
  }
}

TEST(Rasterize, StoredLineLengths) {
  // Most kinds use two bits a pixel and round up to whole words. Wasatch at 33 pixels has 66 bits,
  // so two 64-bit words or 16 bytes; PhotoPrint at 1001 has 2002 bits, and 250.25 bytes become
  // 252.
  struct Case {
    FileKind kind;
    uint32_t width;
    uint32_t bytes;
  } cases[] = {
      {FileKind::Wasatch, 1001, 256},  // 2002 bits in 64-bit words
      {FileKind::Wasatch, 32, 8},
      {FileKind::Wasatch, 33, 16},
      {FileKind::PhotoPrint, 1001, 252},
      {FileKind::Aicolor, 16, 4},
      {FileKind::Zyk, 1, 8},  // a 32-pixel word of 1-bit pixels, twice
      {FileKind::Zyk, 33, 16},
  };
  for (const Case& c : cases) {
    Options o;
    o.kind = c.kind;
    EXPECT_EQ(StoredLineBytes(o, c.width), c.bytes) << c.width;
  }
  Options padded;
  // A length given in the options replaces the computed one: ten pixels would need only 20 bits.
  padded.storedLineBytes = 40;
  EXPECT_EQ(StoredLineBytes(padded, 10), 40u);
}

TEST(Rasterize, RasterFileLayout) {
  PlaneImage p = BlankPlanes(5, 2);
  p.SetLevel(0, 0, 0, 3);
  p.SetLevel(2, 4, 1, 1);
  p.SetLevel(4, 1, 1, 2);
  Options o;
  o.kind = FileKind::Wasatch;
  o.xResolution = 450;
  o.yResolution = 1800;
  const std::vector<uint8_t> f = EncodeRasterFile(p, o);
  // A 48-byte header, then two lines of five planes. Five pixels take 10 bits, which fill one
  // 8-byte word.
  ASSERT_EQ(f.size(), 48u + 2 * 5 * 8);
  // Little-endian. The top byte is widened before the shift so that it cannot overflow a signed
  // int.
  auto u32 = [&](size_t at) {
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24;
  };
  EXPECT_EQ(f[4] | f[5] << 8, 450);
  EXPECT_EQ(f[8] | f[9] << 8, 1800);
  EXPECT_EQ(u32(12), 8u);
  EXPECT_EQ(u32(16), 2u);
  EXPECT_EQ(u32(20), 5u);
  EXPECT_EQ(f[28], 5);
  EXPECT_EQ(u32(32), 2u);
  EXPECT_EQ(f[48], 0xC0);  // line 0, plane 0: the leftmost pixel in the top bits
  // A line's planes follow one another. Pixel 4 starts the second byte, where level 1 is 01 in the
  // top bits, so 0x40.
  EXPECT_EQ(f[48 + 5 * 8 + 2 * 8 + 1], 0x40);  // line 1, plane 2, pixel 4: second byte, top bits
  EXPECT_EQ(f[48 + 5 * 8 + 4 * 8], 0x20);      // line 1, plane 4, pixel 1
}

TEST(Rasterize, ReadsPngFiles) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "velmora-rasterize-test.png").string();
  // Four different values, so swapped channels or colours multiplied by alpha would show.
  const Image src = Solid(3, 2, 10, 20, 30, 40);
  png_image png;
  // libpng's simplified interface expects a zeroed structure with the version set before use.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = src.width;
  png.height = src.height;
  png.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, src.rgba.data(), 0, nullptr));
  Image read;
  std::string error;
  ASSERT_TRUE(LoadPng(path, &read, &error)) << error;
  EXPECT_EQ(read.width, 3u);
  EXPECT_EQ(read.height, 2u);
  EXPECT_EQ(read.rgba, src.rgba);
  std::filesystem::remove(path);
  // The same path now names no file, so loading must fail and give a reason.
  EXPECT_FALSE(LoadPng(path, &read, &error));
  EXPECT_FALSE(error.empty());
}

TEST(Rasterize, RefusesAStoredLineShorterThanTheWidth) {
  Options o;
  // Nine pixels of two bits need 18 bits, so three bytes; two are too few.
  o.storedLineBytes = 2;
  std::string error;
  // The target can be opened, so the refusal has to come from the line length.
  EXPECT_FALSE(WritePrintFile(BlankPlanes(9, 1), o, "/dev/null", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace velmora::rasterize
