// velmora-rasterize: turns a PNG image into a five-plane, two-bit print file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/rasterize/rasterize.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: velmora-rasterize [options] INPUT.png OUTPUT\n"
               "  --kind wasatch|photoprint|aicolor|zyk   file layout (default photoprint)\n"
               "  --x DPI          X resolution (default 360)\n"
               "  --y DPI          Y resolution (default 600)\n"
               "  --no-white       leave the white plane empty (default: from the alpha channel)\n"
               "  --line-bytes N   bytes per stored plane line (photoprint, aicolor)\n");
}

// Succeeds only when the text is not empty, strtoul consumed all of it and the value is at most
// `max`; otherwise `*out` is left alone. With a maximum of 65535, "360" passes while "360dpi" and
// "70000" fail.
bool ParseNumber(const char* text, unsigned long max, unsigned long* out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (!*text || *end || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora::rasterize;
  Options options;
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option in last place has no value, so its branch is skipped; as it starts with a dash it
    // cannot become a file name either, and it ends in the usage branch.
    const bool hasValue = i + 1 < argc;
    unsigned long n = 0;
    if (arg == "--kind" && hasValue) {
      const std::string k = argv[++i];
      if (k == "wasatch")
        options.kind = FileKind::Wasatch;
      else if (k == "photoprint")
        options.kind = FileKind::PhotoPrint;
      else if (k == "aicolor")
        options.kind = FileKind::Aicolor;
      else if (k == "zyk")
        options.kind = FileKind::Zyk;
      else
        return Usage(), 2;
    } else if (arg == "--x" && hasValue && ParseNumber(argv[i + 1], 65535, &n)) {
      // The index steps over the value only after it parsed. A bad number makes the whole
      // condition false and leads to the usage message.
      options.xResolution = static_cast<uint16_t>(n), ++i;
    } else if (arg == "--y" && hasValue && ParseNumber(argv[i + 1], 65535, &n)) {
      options.yResolution = static_cast<uint16_t>(n), ++i;
    } else if (arg == "--line-bytes" && hasValue && ParseNumber(argv[i + 1], 0xFFFFFFFFul, &n)) {
      options.storedLineBytes = static_cast<uint32_t>(n), ++i;
    } else if (arg == "--no-white") {
      options.whiteFromAlpha = false;
    } else if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
      // The first bare argument is the input and the second the output; a third finds both taken
      // and is a usage error.
      input = arg;
    } else if (!arg.empty() && arg[0] != '-' && output.empty()) {
      output = arg;
    } else {
      Usage();
      return 2;
    }
  }
  // Command line mistakes exit with 2, failures to load or write with 1, so a script can tell them
  // apart.
  if (input.empty() || output.empty()) {
    Usage();
    return 2;
  }
  Image image;
  std::string error;
  if (!LoadPng(input, &image, &error)) {
    std::fprintf(stderr, "velmora-rasterize: %s\n", error.c_str());
    return 1;
  }
  // The planes are a temporary that lives until the call returns, so they can be passed by
  // reference.
  if (!WritePrintFile(Separate(image, options.whiteFromAlpha), options, output, &error)) {
    std::fprintf(stderr, "velmora-rasterize: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
