// Zyk output of the rasterizer, written by the Zyk writer library.
#include "tools/rasterize/rasterize.h"
#include "tools/zyk/zyk_writer.h"

namespace velmora::rasterize {

// Packs the planes into a ZykImage and encodes that in memory, so no file is created when the
// encoding fails.
bool WriteZykFile(const PlaneImage& planes, const Options& options, const std::string& path,
                  std::string* error) {
  zyk::ZykImage image;
  image.xResolution = options.xResolution;
  image.yResolution = options.yResolution;
  image.widthPixels = planes.width;
  image.heightLines = planes.height;
  image.planes = kPlanes;
  image.depthCode = 3;  // two bits per pixel
  // Has to follow the geometry and depth, which set the buffer size, and come before any Line
  // pointer is taken.
  image.Allocate();
  const uint32_t lineBytes = image.LineBytes();
  for (uint32_t y = 0; y < planes.height; ++y) {
    for (int p = 0; p < kPlanes; ++p) {
      // Line finds the place of each plane and row, so the loop order does not affect the layout.
      PackLine(&planes.levels[p][size_t(y) * planes.width], planes.width, image.Line(p, y),
               lineBytes);
    }
  }
  std::vector<uint8_t> bytes;
  if (!zyk::EncodeZyk(image, zyk::ZykWriteOptions{}, bytes)) {
    *error = "the image does not fit a Zyk file";
    return false;
  }
  if (!zyk::SaveBytes(path, bytes)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace velmora::rasterize
