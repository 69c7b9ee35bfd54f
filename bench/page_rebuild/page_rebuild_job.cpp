// The print file of a big dithered job and the check of the page the virtual printer rebuilt
// from it (run_big_job.sh runs the whole job).
//
//   page_rebuild_job make FILE WIDTH HEIGHT XDPI YDPI   writes a PhotoPrint file of WIDTH x HEIGHT
//                                                      pixels
//   page_rebuild_job check PAGE.png WIDTH HEIGHT [--white]
//                       compares the printer's page picture with the image pixel for pixel (with
//                       --white the white plane was printed, as large drops)
//
// The image: line 0 solid black (it marks where the image lies on the page), then a black ramp
// across, a cyan ramp down, magenta rings and yellow squares, each under the rasterizer's ordered
// dither; a white patch in the middle. Exit 0 when the page shows the image and nothing else.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/rasterize/rasterize.h"
#include "vprinter/head_data_decoder.h"

namespace {

using velmora::kDecodedPlanes;

uint8_t Level(int plane, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (y == 0) return plane == 0 ? 3 : 0;
  uint8_t amount = 0;
  switch (plane) {
    case 0:
      amount = static_cast<uint8_t>(uint64_t{x} * 255 / w);
      break;
    case 1:
      amount = static_cast<uint8_t>(uint64_t{y} * 255 / h);
      break;
    case 2: {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      amount = static_cast<uint8_t>(127.5 + 127.5 * std::sin(std::sqrt(dx * dx + dy * dy) / 40.0));
      break;
    }
    case 3:
      amount = ((x / 64 + y / 64) % 2) ? 160 : 0;
      break;
    default:
      return (x > w / 4 && x < w * 3 / 4 && y > h / 4 && y < h * 3 / 4) ? 3 : 0;
  }
  return velmora::rasterize::DitherLevel(amount, x, y);
}

int Make(const char* path, uint32_t w, uint32_t h, uint16_t xdpi, uint16_t ydpi) {
  velmora::rasterize::PlaneImage planes = velmora::rasterize::BlankPlanes(w, h);
  for (int p = 0; p < velmora::rasterize::kPlanes; ++p) {
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) planes.SetLevel(p, x, y, Level(p, x, y, w, h));
    }
  }
  velmora::rasterize::Options options;
  options.xResolution = xdpi;
  options.yResolution = ydpi;
  std::string error;
  if (!velmora::rasterize::WritePrintFile(planes, options, path, &error)) {
    std::fprintf(stderr, "page_rebuild_job: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int Check(const char* path, uint32_t w, uint32_t h, bool whitePrinted) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::perror(path);
    return 1;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "page_rebuild_job: %s: not a readable PNG\n", path);
    return 1;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const uint32_t pictureWidth = png_get_image_width(png, info);
  const uint32_t lines = png_get_image_height(png, info);
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB ||
      pictureWidth < velmora::kPageGap + 2 || (pictureWidth - velmora::kPageGap) % 2 != 0) {
    std::fprintf(stderr, "page_rebuild_job: %s is not a page picture\n", path);
    return 1;
  }
  const uint32_t pageWidth = (pictureWidth - velmora::kPageGap) / 2;
  std::vector<uint8_t> row(size_t{pictureWidth} * 3);
  std::vector<uint8_t> want(row.size());
  const uint8_t zero[kDecodedPlanes] = {};
  uint8_t paper[3], dark[3];
  velmora::PixelColours(zero, paper, dark);
  int64_t top = -1, left = -1;  // where image pixel (0, 0) lies on the page
  uint64_t mismatches = 0;
  for (uint32_t line = 0; line < lines; ++line) {
    png_read_row(png, row.data(), nullptr);
    if (top < 0) {
      for (uint32_t x = 0; x < pageWidth && left < 0; ++x) {
        if (std::memcmp(&row[size_t{x} * 3], paper, 3) != 0) left = x;
      }
      if (left >= 0) top = line;
    }
    // The picture this line should have: the image where it lies, blank paper elsewhere.
    const int64_t y = top < 0 ? -1 : static_cast<int64_t>(line) - top;
    for (uint32_t x = 0; x < pageWidth; ++x) {
      const int64_t ix = static_cast<int64_t>(x) - left;
      uint8_t v[kDecodedPlanes] = {};
      if (y >= 0 && y < h && ix >= 0 && ix < w) {
        for (int p = 0; p < kDecodedPlanes; ++p) {
          v[p] = Level(p, static_cast<uint32_t>(ix), static_cast<uint32_t>(y), w, h);
        }
        v[4] = whitePrinted && v[4] != 0 ? 3 : 0;
      }
      velmora::PixelColours(v, &want[size_t{x} * 3],
                            &want[size_t{pageWidth + velmora::kPageGap + x} * 3]);
    }
    for (uint32_t x = pageWidth; x < pageWidth + velmora::kPageGap; ++x) {
      std::memset(&want[size_t{x} * 3], 128, 3);
    }
    if (std::memcmp(row.data(), want.data(), row.size()) != 0) {
      for (uint32_t x = 0; x < pictureWidth; ++x) {
        if (std::memcmp(&row[size_t{x} * 3], &want[size_t{x} * 3], 3) != 0 && ++mismatches <= 8) {
          std::fprintf(stderr, "page line %u, picture pixel %u: %u %u %u, expected %u %u %u\n",
                       line, x, row[x * 3], row[x * 3 + 1], row[x * 3 + 2], want[x * 3],
                       want[x * 3 + 1], want[x * 3 + 2]);
        }
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  if (top < 0) {
    std::fprintf(stderr, "page_rebuild_job: %s: the page is blank\n", path);
    return 1;
  }
  const int64_t imageLinesOnPage = static_cast<int64_t>(lines) - top;
  std::printf(
      "page %u x %u pixels, image at line %lld pixel %lld, %lld of %u image lines on it, %llu "
      "pixels differ\n",
      pageWidth, lines, static_cast<long long>(top), static_cast<long long>(left),
      static_cast<long long>(imageLinesOnPage), h, static_cast<unsigned long long>(mismatches));
  return mismatches == 0 && imageLinesOnPage >= h && left + w <= pageWidth ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "make") == 0) {
    return Make(argv[2], static_cast<uint32_t>(std::atol(argv[3])),
                static_cast<uint32_t>(std::atol(argv[4])),
                static_cast<uint16_t>(std::atoi(argv[5])),
                static_cast<uint16_t>(std::atoi(argv[6])));
  }
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "check") == 0) {
    const bool white = argc == 6 && std::strcmp(argv[5], "--white") == 0;
    return Check(argv[2], static_cast<uint32_t>(std::atol(argv[3])),
                 static_cast<uint32_t>(std::atol(argv[4])), white);
  }
  std::fprintf(stderr,
               "usage: page_rebuild_job make FILE WIDTH HEIGHT XDPI YDPI\n"
               "       page_rebuild_job check PAGE.png WIDTH HEIGHT [--white]\n");
  return 2;
}
