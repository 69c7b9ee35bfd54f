// velmora-testchart: writes a colour test chart as an RGBA PNG, the sample image of the demo.
//
//   velmora-testchart OUT.png [WIDTH HEIGHT]
//
// The chart holds horizontal ramps of cyan, magenta, yellow and black, a band of solid primaries,
// a grid of one-pixel lines and a transparent margin around a white-ink patch (the alpha channel
// carries the white plane).
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Rgba {
  unsigned char r, g, b, a;
};

Rgba ChartPixel(int x, int y, int w, int h) {
  const int band = y * 8 / h;  // eight horizontal bands
  const unsigned char ramp = static_cast<unsigned char>(255 - x * 255 / (w > 1 ? w - 1 : 1));
  switch (band) {
    case 0:
      return {ramp, 255, 255, 255};  // cyan ramp: less red
    case 1:
      return {255, ramp, 255, 255};  // magenta ramp
    case 2:
      return {255, 255, ramp, 255};  // yellow ramp
    case 3:
      return {ramp, ramp, ramp, 255};  // grey ramp
    case 4: {
      static const Rgba kPrimaries[] = {{0, 255, 255, 255}, {255, 0, 255, 255},  {255, 255, 0, 255},
                                        {0, 0, 0, 255},     {255, 0, 0, 255},    {0, 255, 0, 255},
                                        {0, 0, 255, 255},   {255, 255, 255, 255}};
      return kPrimaries[x * 8 / w];
    }
    case 5:
      // A grid of one-pixel black lines every 16 pixels.
      return (x % 16 == 0 || y % 16 == 0) ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
    case 6: {
      // Concentric rings: dithered photo-like content.
      const double dx = x - w / 2.0, dy = y - h * 6.5 / 8;
      const double v = 0.5 + 0.5 * std::sin(std::sqrt(dx * dx + dy * dy) / 3.0);
      const auto c = static_cast<unsigned char>(v * 255);
      return {c, static_cast<unsigned char>(255 - c), 128, 255};
    }
    default:
      // White ink patch in the middle, transparent (no ink at all) around it.
      return (x > w / 4 && x < w * 3 / 4) ? Rgba{255, 255, 255, 255} : Rgba{255, 255, 255, 0};
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: velmora-testchart OUT.png [WIDTH HEIGHT]\n");
    return 1;
  }
  const int w = argc == 4 ? std::atoi(argv[2]) : 720;
  const int h = argc == 4 ? std::atoi(argv[3]) : 480;
  if (w < 8 || h < 8 || w > 20000 || h > 20000) {
    std::fprintf(stderr, "velmora-testchart: the size must be 8..20000 pixels each way\n");
    return 1;
  }
  std::vector<Rgba> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = ChartPixel(x, y, w, h);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, argv[1], 0, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "velmora-testchart: cannot write %s: %s\n", argv[1], image.message);
    return 1;
  }
  return 0;
}
