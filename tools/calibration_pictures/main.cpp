// velmora-calibration-pictures [--pages] OUTDIR [ID...]: draws the pictures of the calibration
// wizard pages from the program's own test prints on the virtual printer and writes them as
// OUTDIR/calib_<id>.png (every picture when no id is given); --pages also writes the rebuilt
// pages as OUTDIR/page_<id>.png.
// velmora-calibration-pictures --list: the pictures as the rows of a Markdown table.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/calibration_pictures/calibration_pictures.h"

int main(int argc, char** argv) {
  using namespace velmora::pictures;
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fprintf(argc < 2 ? stderr : stdout, "usage: %s [--pages] OUTDIR [ID...] | --list\n",
                 argv[0]);
    return argc < 2 ? 2 : 0;
  }
  if (std::string(argv[1]) == "--list") {
    std::printf("| Picture | Page | Shows | Print | Machine fault |\n|---|---|---|---|---|\n");
    for (const auto& info : PictureList()) {
      std::printf("| calib_%d | %s | %s | %s | %s |\n", info.id, info.page, info.shows, info.print,
                  info.fault);
    }
    return 0;
  }
  int first = 1;
  const bool pages = std::string(argv[1]) == "--pages";
  if (pages && ++first >= argc) {
    std::fprintf(stderr, "--pages needs OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[first];
  std::vector<int> ids;
  for (int i = first + 1; i < argc; ++i) {
    char* end = nullptr;
    const long id = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || id <= 0 || id > 65535) {
      std::fprintf(stderr, "not a picture id: %s\n", argv[i]);
      return 2;
    }
    ids.push_back(static_cast<int>(id));
  }
  if (ids.empty()) {
    for (const auto& info : PictureList()) ids.push_back(info.id);
  }
  for (int id : ids) {
    Picture picture;
    std::string why;
    const std::string page = pages ? dir + "/page_" + std::to_string(id) + ".png" : "";
    if (!RenderPicture(id, picture, &why, page)) {
      std::fprintf(stderr, "calib_%d: %s\n", id, why.c_str());
      return 1;
    }
    const std::string path = dir + "/calib_" + std::to_string(id) + ".png";
    if (!WritePicturePng(picture, path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s %ux%u\n", path.c_str(), picture.width, picture.height);
  }
  return 0;
}
