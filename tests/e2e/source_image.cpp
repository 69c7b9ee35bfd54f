/*
 * Supplies the picture that end-to-end jobs print and the check that the printed page matches it.
 * ChartImage draws the chart, and WriteJobFile separates it into planes, hands these to the caller
 * and writes them as a print file. After the job, LayoutOfJob turns the job's settings into the
 * expected placement, and ComparePage walks the rebuilt page copy by copy against the same planes.
 * The chart and the comparison depend on each other: a copy is located by its first inked line, so
 * the chart's top line must carry ink.
 */
#include "e2e/source_image.h"

#include <algorithm>
#include <sstream>

#include "pipeline/print_job.h"

namespace velmora::e2e {

namespace {

void Put(rasterize::Image& img, uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b,
         uint8_t a) {
  // There is no bounds check, so x and y must lie inside the image. The cast widens the product
  // before it can overflow 32 bits.
  uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

// The value a plane shows on the page for an image level.
uint8_t Printed(int plane, uint8_t level, bool whitePrinted) {
  if (plane != rasterize::kWhitePlane) return level;
  // White is all or nothing: levels 1, 2 and 3 are all expected as 3 when white is printed, and as
  // 0 when it is not.
  return whitePrinted && level != 0 ? 3 : 0;
}

}  // namespace

rasterize::Image ChartImage(uint32_t width, uint32_t height) {
  rasterize::Image img;
  img.width = width;
  img.height = height;
  // Every pixel starts transparent, and the last band relies on this for the pixels it does not
  // draw.
  img.rgba.assign(size_t(width) * height * 4, 0);
  const uint8_t levels[4] = {0, 85, 170, 255};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Splits the width into four equal columns: at width 100, x = 24 gives level 0, x = 25 gives
      // 85 and x = 99 gives 255.
      const uint8_t level = levels[(x * 4 / width) % 4];
      const uint8_t v = static_cast<uint8_t>(255 - level);
      const uint32_t band = y * 4 / height;
      // A solid black first line marks where a copy begins. ComparePage skips blank lines to find
      // that place, so a blank top line would shift the whole comparison.
      if (y == 0) {
        Put(img, x, y, 0, 0, 0, 255);
      } else if (band == 0) {
        // Blocks of the four levels, one ink per line in turn.
        switch (y % 4) {
          case 0:
            Put(img, x, y, v, 255, 255, 255);
            break;
          case 1:
            Put(img, x, y, 255, v, 255, 255);
            break;
          case 2:
            Put(img, x, y, 255, 255, v, 255);
            break;
          default:
            Put(img, x, y, v, v, v, 255);
            break;
        }
      } else if (band == 1 || band == 2) {
        // A smooth field with a varying opacity, dithered.
        Put(img, x, y, static_cast<uint8_t>(x * 255 / width),
            static_cast<uint8_t>(y * 255 / height), static_cast<uint8_t>(255 - x * 200 / width),
            static_cast<uint8_t>(96 + (x * 5 + y * 3) % 160));
      } else {
        // Transparent, crossed by one-pixel lines.
        if (x == 2 || x + 1 == width) Put(img, x, y, 0, 0, 0, 255);
        // Drawn one line above the bottom because LinesPerCopy leaves out the last line for some
        // kinds; there the mark would not be printed.
        if (y + 2 == height) Put(img, x, y, 0, 255, 255, 255);
      }
    }
  }
  return img;
}

rasterize::FileKind FileKindOf(RipKind kind) {
  switch (kind) {
    case RipKind::Wasatch:
      return rasterize::FileKind::Wasatch;
    case RipKind::PhotoPrint:
      return rasterize::FileKind::PhotoPrint;
    case RipKind::Aicolor:
      return rasterize::FileKind::Aicolor;
    default:
      return rasterize::FileKind::Zyk;
  }
}

const char* RipName(RipKind kind) {
  switch (kind) {
    case RipKind::Wasatch:
      return "wasatch";
    case RipKind::PhotoPrint:
      return "photoprint";
    case RipKind::Aicolor:
      return "aicolor";
    default:
      return "parvex";
  }
}

bool WriteJobFile(const rasterize::Image& image, RipKind kind, uint16_t xResolution,
                  uint16_t yResolution, bool whiteFromAlpha, const std::string& path,
                  rasterize::PlaneImage& planes, std::string* error) {
  // The planes are set before writing, so the caller has them even when the file cannot be
  // written.
  planes = rasterize::Separate(image, whiteFromAlpha);
  rasterize::Options options;
  options.kind = FileKindOf(kind);
  options.xResolution = xResolution;
  options.yResolution = yResolution;
  options.whiteFromAlpha = whiteFromAlpha;
  return rasterize::WritePrintFile(planes, options, path, error);
}

uint32_t LinesPerCopy(RipKind kind, uint32_t imageLines) {
  const bool dropsLast = kind == RipKind::Wasatch || kind == RipKind::Aicolor;
  // For the kinds that drop a line, 100 image lines give 99 per copy. The test for zero keeps the
  // unsigned subtraction from wrapping.
  return dropsLast && imageLines > 0 ? imageLines - 1 : imageLines;
}

PageLayout LayoutOfJob(const PrintJob& job, RipKind kind, uint32_t imageLines) {
  PageLayout layout;
  // A byte holds four pixels, so a lead of 10 bytes moves the image 40 pixels to the right.
  layout.leadPixels = 4 * int64_t(job.rowLeadBytes);
  layout.rowPixels = 4 * int64_t(job.rowStride);
  layout.linesPerCopy = LinesPerCopy(kind, imageLines);
  layout.copies = job.copies > 0 ? job.copies : 1;
  layout.seamless = job.seamless == 1;
  layout.whitePrinted = job.doubleHead == 1;
  return layout;
}

std::vector<std::string> ComparePage(const DecodedPage& page, const rasterize::PlaneImage& planes,
                                     const PageLayout& layout, size_t maxReported) {
  std::vector<std::string> found;
  size_t more = 0;
  auto report = [&](const std::string& text) {
    if (found.size() < maxReported) {
      found.push_back(text);
    } else {
      ++more;
    }
  };
  // Takes the wider of the job's row and the page, so ink beyond the row is compared too.
  const int64_t width = std::max<int64_t>(layout.rowPixels, page.Width());
  auto inked = [&](int64_t line) {
    for (int p = 0; p < kDecodedPlanes; ++p) {
      for (int64_t x = 0; x < width; ++x) {
        if (page.Value(p, line, x) != 0) return true;
      }
    }
    return false;
  };

  const int64_t end = page.FirstLine() + page.LineCount();
  int64_t line = page.FirstLine();
  for (uint32_t copy = 0; copy < layout.copies; ++copy) {
    // Blank lines before the first copy and in the gaps between copies are skipped. A seamless
    // copy has to start on the very next line, so a gap there shows up as mismatches.
    if (copy == 0 || !layout.seamless) {
      while (line < end && !inked(line)) ++line;
    }
    if (line >= end) {
      report("copy " + std::to_string(copy) + " is missing from the page");
      break;
    }
    for (uint32_t i = 0; i < layout.linesPerCopy; ++i, ++line) {
      for (int p = 0; p < kDecodedPlanes; ++p) {
        for (int64_t x = 0; x < width; ++x) {
          // Signed, because pixels in the lead come out negative: with a lead of 40, x = 10 gives
          // -30. Such pixels, and those right of the image, must be blank.
          const int64_t sx = x - layout.leadPixels;
          const bool inImage = sx >= 0 && sx < int64_t(planes.width);
          const uint8_t want =
              inImage ? Printed(p, planes.Level(p, uint32_t(sx), i), layout.whitePrinted)
                      : uint8_t{0};
          const uint8_t got = page.Value(p, line, x);
          if (got != want) {
            std::ostringstream s;
            s << "copy " << copy << " line " << i << " plane " << p << " pixel " << sx
              << ": printed " << int(got) << " by " << int(page.Passes(p, line, x))
              << " swaths, expected " << int(want);
            report(s.str());
          }
        }
      }
    }
  }
  for (; line < end; ++line) {
    if (inked(line)) report("ink after the last copy at page line " + std::to_string(line));
  }
  // Added directly, since report() would only count it. With a limit of 10 and 25 differences the
  // result has 11 entries, the last saying 15 more; an empty result means the page matches.
  if (more > 0) found.push_back("... and " + std::to_string(more) + " more");
  return found;
}

}  // namespace velmora::e2e
