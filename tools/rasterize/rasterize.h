// Turns an RGBA image into a five-plane, two-bit print file: planes 0..3 from the image's black,
// cyan, magenta and yellow separation (full under-colour removal), plane 4 (white) from the alpha
// channel or empty; every plane dithered to levels 0..3 by a 4 x 4 ordered dither.
//
// The print file is either the 48-byte-header raster file of Wasatch, PhotoPrint and AICOLOR
// (Wasatch stores each plane line rounded up to 64 bits, the others to 32 bits unless told
// otherwise) or a Zyk file of the Parvex RIP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::rasterize {

constexpr int kPlanes = 5;
constexpr int kWhitePlane = 4;

// 8-bit RGBA pixels, row after row, no padding.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4
};

// The separated image: one level 0..3 per pixel and plane.
struct PlaneImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> levels[kPlanes];  // width x height each
  uint8_t Level(int plane, uint32_t x, uint32_t y) const {
    return levels[plane][size_t(y) * width + x];
  }
  void SetLevel(int plane, uint32_t x, uint32_t y, uint8_t v) {
    levels[plane][size_t(y) * width + x] = v;
  }
};

enum class FileKind { Wasatch, PhotoPrint, Aicolor, Zyk };

struct Options {
  FileKind kind = FileKind::PhotoPrint;
  uint16_t xResolution = 360;
  uint16_t yResolution = 600;
  bool whiteFromAlpha = true;  // false: the white plane stays empty
  // PhotoPrint and AICOLOR: bytes per stored plane line written to the header; 0 = the width
  // rounded up to 32 bits. Must not be below the width's bytes. Not used for Wasatch or Zyk.
  uint32_t storedLineBytes = 0;
};

// An empty image of the given size, every level 0.
PlaneImage BlankPlanes(uint32_t width, uint32_t height);

// Separates and dithers `image`. Transparent pixels carry no colour (the image is laid over the
// paper white), and with `whiteFromAlpha` their opacity is the white level.
PlaneImage Separate(const Image& image, bool whiteFromAlpha);

// One dithered level 0..3 for an 8-bit amount of ink at pixel (x, y). 0, 85, 170 and 255 give the
// levels 0, 1, 2 and 3 exactly, wherever the pixel lies.
uint8_t DitherLevel(uint8_t amount, uint32_t x, uint32_t y);

// Bytes of one stored plane line of `width` two-bit pixels in a file of `options`.
uint32_t StoredLineBytes(const Options& options, uint32_t width);

// Packs one line of levels, leftmost pixel in the top two bits, into `out` (`bytes` bytes, the
// rest zero).
void PackLine(const uint8_t* levels, uint32_t width, uint8_t* out, uint32_t bytes);

// The whole raster print file (Wasatch, PhotoPrint or AICOLOR) in memory.
std::vector<uint8_t> EncodeRasterFile(const PlaneImage& planes, const Options& options);

// Writes the print file of `options.kind` to `path`. False, with a reason in `error`, on failure.
bool WritePrintFile(const PlaneImage& planes, const Options& options, const std::string& path,
                    std::string* error);

// Reads a PNG file as 8-bit RGBA. False, with a reason in `error`, on failure.
bool LoadPng(const std::string& path, Image* image, std::string* error);

}  // namespace velmora::rasterize
