// Zyk output of the rasterizer, written by the Zyk writer library.
#include "tools/rasterize/rasterize.h"

namespace velmora::rasterize {

#ifndef VELMORA_HAVE_ZYKWRITER
bool WriteZykFile(const PlaneImage&, const Options&, const std::string&, std::string* error) {
  *error = "this build has no Zyk writer";
  return false;
}
#endif

}  // namespace velmora::rasterize
