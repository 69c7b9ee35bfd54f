// The pictures of the calibration wizard pages, drawn from the program's own test prints: each
// print runs on the virtual printer with the mechanical fault that the text beside the picture
// names, and a part of the rebuilt page is scaled into a small palette image.
//
// Colours: the four colour planes in their inks (K black, C cyan, M magenta, Y yellow, mixed
// where they overlap, darker where two passes inked the same spot, paler where the ink covers
// only part of a picture pixel) and the white plane in white, on grey paper so that white shows.
//
// Threads: one thread at a time (rendering runs a PictureStudio, see picture_studio.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::pictures {

// A palette image: one index per pixel, rows top to bottom. Index i is the colour of the planes
// whose bits are set in i (bit 0 K, 1 C, 2 M, 3 Y, 4 W; 0 = bare paper); bit 5 (kHeavy) marks
// colour laid down by two passes or more, drawn darker; bit 6 (kLight) colour that covers only
// part of the spot, drawn paler.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;

  bool operator==(const Picture&) const = default;
};

constexpr uint8_t kHeavy = 32;
constexpr uint8_t kLight = 64;
constexpr int kPictureColours = 128;
// The RGB colour of each palette index.
const std::array<std::array<uint8_t, 3>, kPictureColours>& PicturePalette();

// What a picture shows, for the list of pictures and the docs.
struct PictureInfo {
  int id;             // bitmap id: the file is calib_<id>.png
  const char* page;   // wizard page(s) that show it
  const char* shows;  // the print state the text beside it names
  const char* print;  // the test print that drew it
  const char* fault;  // the machine's state during the print
};
const std::vector<PictureInfo>& PictureList();

// Prints the picture's pattern on a virtual machine with its fault and fills `picture`; with
// `pagePath`, also writes the part of the rebuilt page the printer kept there (WritePagePng), for
// choosing a crop. False with `why` set when the print fails or the id is unknown.
bool RenderPicture(int id, Picture& picture, std::string* why, const std::string& pagePath = "");

// 8-bit palette PNG with the colours of PicturePalette; false when the file cannot be written.
bool WritePicturePng(const Picture& picture, const std::string& path);
// Reads a palette PNG written by WritePicturePng back; false when it is not one.
bool ReadPicturePng(const std::string& path, Picture& picture);

}  // namespace velmora::pictures
