/*
 * Reads a PNG with libpng's simplified API in two steps: the header gives the size of the buffer,
 * then the pixels are converted into it as RGBA.
 */
#include <png.h>

#include <cstring>

#include "tools/rasterize/rasterize.h"

namespace velmora::rasterize {

bool LoadPng(const std::string& path, Image* image, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    *error = path + ": " + png.message;
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  image->width = png.width;
  image->height = png.height;
  // The format must be set before this line, because PNG_IMAGE_SIZE depends on it.
  image->rgba.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
    *error = path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace velmora::rasterize
