// The images the end-to-end jobs print, the print files made from them, and the check that a
// rebuilt page shows them pixel for pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/print_job.h"
#include "tools/rasterize/rasterize.h"
#include "vprinter/head_data_decoder.h"

namespace velmora::e2e {

// A small RGBA image with every level of every colour, a dithered colour field and a
// transparent area crossed by thin lines. Line 0 is solid black so that the first inked line of a
// page is the image's first line.
rasterize::Image ChartImage(uint32_t width, uint32_t height);

// The rasterizer's file kind for a RIP.
rasterize::FileKind FileKindOf(RipKind kind);
const char* RipName(RipKind kind);  // "wasatch", "photoprint", "aicolor", "parvex"

// Separates `image` and writes it as the print file of `kind` at the given resolution to `path`.
// The planes written are returned in `planes`. False with a reason in `error`.
bool WriteJobFile(const rasterize::Image& image, RipKind kind, uint16_t xResolution,
                  uint16_t yResolution, bool whiteFromAlpha, const std::string& path,
                  rasterize::PlaneImage& planes, std::string* error);

// Lines of a copy the reader of `kind` hands on: Wasatch and AICOLOR leave each copy's last line
// out.
uint32_t LinesPerCopy(RipKind kind, uint32_t imageLines);

// Where the image lies on a page: the pixel of a pass-buffer row where an image line starts, the
// pixels of a row, how many copies and whether they follow each other without a gap.
struct PageLayout {
  int64_t leadPixels = 0;
  int64_t rowPixels = 0;
  uint32_t linesPerCopy = 0;
  uint32_t copies = 1;
  bool seamless = false;
  bool whitePrinted = false;  // a second head prints the white plane
};

// The layout of the job the host just ran (its record after the job).
PageLayout LayoutOfJob(const PrintJob& job, RipKind kind, uint32_t imageLines);

// Compares `page` with `planes` copy after copy: every pixel of every plane (white prints large
// drops wherever the image has white, or nothing without a second head), and no ink before the
// first or after the last copy. (Pixels inked by more than one swath are counted by the decoder.)
// Returns the mismatches found, at most `maxReported` described, the rest counted in the last
// entry.
std::vector<std::string> ComparePage(const DecodedPage& page, const rasterize::PlaneImage& planes,
                                     const PageLayout& layout, size_t maxReported = 8);

}  // namespace velmora::e2e
