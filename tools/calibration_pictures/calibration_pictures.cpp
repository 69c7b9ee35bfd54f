/*
 * Turns a picture id into a small palette image cut from a test print on the virtual printer.
 * RenderPicture looks up the id's recipe, has a PictureStudio print it on a machine with the
 * recipe's mechanics, and Render reduces the cells of the rebuilt page to one index per picture
 * pixel. An index is a set of ink bits plus shade flags; PicturePalette gives it a colour, and
 * WritePicturePng stores those colours in the file. The descriptions in PictureList are separate
 * from the recipes, so an id needs an entry in both.
 */
#include "tools/calibration_pictures/calibration_pictures.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "calibration/test_images.h"
#include "calibration/test_print.h"
#include "pipeline/print_job.h"
#include "tools/calibration_pictures/picture_studio.h"

namespace velmora::pictures {

namespace {

using PrintFn = std::function<bool(PrintJob&, PrinterParameters&)>;

// The part of the page a picture shows: page pixel x0 and line y0 (counted from the first line
// that carries ink) at its top left corner, sx pixels and sy lines of the page per picture pixel. A
// plane shows in a picture pixel when at least `minShare` of the page cells under it carry its ink
// (0: any one).
struct View {
  double x0, y0, sx, sy;
  uint32_t width, height;
  double minShare;
};

// Everything that sets one picture apart. keepLines comes last with a default so that recipes
// which keep the whole page can leave it out.
struct Recipe {
  bool twoHeads;
  vprinter::Mechanics mechanics;
  PrintFn print;
  View view;
  uint32_t keepLines = 0;  // lines of the page the printer keeps (0 = all)
};

// This is 1.953125 microns per step. The misfeeding machines use 1040 / 512 and 960 / 512, four
// percent to either side.
constexpr double kExactFeed = 1000.0 / 512;  // what the printer's step value 1000 assumes

vprinter::Mechanics Feed(double micronsPerStep) {
  vprinter::Mechanics m;
  m.feedMicronsPerStep = micronsPerStep;
  return m;
}

// Like the factories below, this only builds the print; it runs later, when the studio calls it
// with its own job and parameter block.
PrintFn NozzleCheck() {
  return [](PrintJob& job, PrinterParameters& block) {
    return RunTestPrint(job, block, kPatternNozzleCheck, {.headA = true});
  };
}
PrintFn Verticality() {
  return [](PrintJob& job, PrinterParameters& block) {
    return RunTestPrint(job, block, kPatternVerticality, {.headA = true});
  };
}
// The lambda keeps the pointer, not the text, so the argument must outlive the returned function.
// String literals do.
PrintFn VerticalAxis(const char* step) {
  return [step](PrintJob& job, PrinterParameters& block) {
    return PrintVerticalAxis(job, block, {0, step, "0"});
  };
}
PrintFn Bidir(const char* value) {
  return [value](PrintJob& job, PrinterParameters& block) {
    return PrintBidirSingleHead(job, block, {0, value, "0"});
  };
}
PrintFn HeadGapH(const char* forward) {
  return [forward](PrintJob& job, PrinterParameters& block) {
    return PrintHeadGapHorizontal(job, block, {0, forward, "0", 0});
  };
}
PrintFn HeadGapV(const char* value) {
  return [value](PrintJob& job, PrinterParameters& block) {
    return PrintHeadGapVertical(job, block, {0, value});
  };
}
PrintFn Comprehensive() {
  return [](PrintJob& job, PrinterParameters& block) {
    return PrintComprehensive(job, block, {0, 0});
  };
}

// The print, the machine and the view of each picture. The views keep the feature in sight: the
// nozzle check across all 24 blocks with every nozzle line (6 lines apart) as every third row,
// the verticality check over 8 lines and both bands, the vertical axis across its four blocks
// from the top past the first solid line, the bidirectional and horizontal head-gap prints on
// two bars at twice their width, the vertical head-gap print on its second line group at 2x and
// 4x, the comprehensive print across its four quarters.
bool RecipeOf(int id, Recipe& r) {
  vprinter::Mechanics none;
  switch (id) {
    case 137:
      // 320 columns of 22.5 pixels span 7200 page pixels, and 240 rows of 2 lines span the 480
      // lines kept. A minShare of 0 lets a single inked cell show, or the one-line nozzle traces
      // would fall below the threshold and vanish.
      r = {false, none, NozzleCheck(), {0, 0, 22.5, 2, 320, 240, 0}, 480};
      return true;
    case 138: {
      // One or two clogged nozzles in every row of head A, within the 80 nozzles shown.
      static const struct {
        uint8_t headB, row;
        uint16_t first, last;
      } kDead[] = {{0, 0, 10, 11}, {0, 1, 30, 30}, {0, 2, 52, 53}, {0, 3, 44, 44}, {0, 4, 20, 20},
                   {0, 5, 70, 71}, {0, 6, 35, 35}, {0, 7, 60, 60}, {1, 0, 25, 25}, {1, 3, 50, 50}};
      vprinter::Mechanics m;
      for (const auto& d : kDead) {
        // last is included: {0, 0, 10, 11} kills nozzles 10 and 11, while equal ends kill one.
        for (uint32_t n = d.first; n <= d.last; ++n) {
          m.deadNozzles.push_back(DeadNozzleKey(d.headB, d.row, n));
        }
      }
      // Same print and view as 137, so the two pictures differ only by the dead nozzles.
      r = {false, m, NozzleCheck(), {0, 0, 22.5, 2, 320, 240, 0}, 480};
      return true;
    }
    case 140:
    case 141:
    case 142: {
      vprinter::Mechanics m = Feed(kExactFeed);
      // The view packs 20 lines but only 2.5 pixels into a picture pixel, which exaggerates the
      // lean: 0.03 page pixel per line becomes 0.03 * 20 / 2.5 = 0.24 picture pixel per row.
      m.headSkew = id == 140 ? -0.03 : id == 141 ? 0.03 : 0;
      r = {false, m, Verticality(), {0, 0, 2.5, 20, 320, 240, 0}, 4800};
      return true;
    }
    case 169:
      // The three feed pictures all print with step value 1000 and differ only in how far the
      // paper really moves. Starting 20 lines above the first ink leaves a margin of six blank
      // rows at the top.
      r = {false, Feed(kExactFeed), VerticalAxis("1000"), {0, -20, 16.6, 3, 320, 240, 0.3}};
      return true;
    case 170:
      r = {false, Feed(1040.0 / 512), VerticalAxis("1000"), {0, -20, 16.6, 3, 320, 240, 0.3}};
      return true;
    case 171:
      r = {false, Feed(960.0 / 512), VerticalAxis("1000"), {0, -20, 16.6, 3, 320, 240, 0.3}};
      return true;
    case 147:
    case 148:
    case 149: {
      vprinter::Mechanics m;
      // The machine needs 6 while the prints use 12, 0 and 6, so they are off by +6, -6 and 0
      // pixels. At half a page pixel per picture pixel, an error of 6 shows as a shift of 12.
      m.reverseOffset[0] = 6;
      r = {false,
           m,
           Bidir(id == 147   ? "12"
                 : id == 148 ? "0"
                             : "6"),
           {50, -40, 0.5, 3.5, 320, 240, 0}};
      return true;
    }
    case 155:
    case 156: {
      vprinter::Mechanics m;
      // Only the two mismatched states are drawn here; PictureList assigns the merged picture 149
      // to the horizontal head-gap page as well.
      m.headBForward = 6;
      r = {true, m, HeadGapH(id == 155 ? "12" : "0"), {40, -40, 0.5, 8, 320, 240, 0}};
      return true;
    }
    case 151:
    case 152:
    case 1276: {
      vprinter::Mechanics m;
      // Values 16, 0 and 8 miss the needed 8 by +8, -8 and 0 lines. Each page line fills four rows
      // at this scale, so a miss shows as 32 rows.
      m.headBVertical = 8;
      r = {true,
           m,
           HeadGapV(id == 151   ? "16"
                    : id == 152 ? "0"
                                : "8"),
           {40, 276, 0.5, 0.25, 320, 240, 0}};
      return true;
    }
    case 158:
      // Each picture pixel covers 10 by 4 cells, so a plane needs 6 of the 40 inked to show and 30
      // to appear in full colour. This keeps stray dither dots from colouring a whole picture
      // pixel.
      r = {true, none, Comprehensive(), {0, 0, 10, 4, 320, 240, 0.15}};
      return true;
    default:
      return false;
  }
}

// Share of a picture pixel a plane must cover to be drawn in full colour (with a View's
// minShare above 0; less is drawn light).
constexpr double kFullShare = 0.75;

// The first line with ink in any plane (the page's first line when it is empty).
int64_t InkTop(const DecodedPage& page) {
  // One past the last line stands for "no ink found", since any inked line lies before it.
  int64_t top = page.FirstLine() + page.LineCount();
  for (int plane = 0; plane < kDecodedPlanes; ++plane) {
    int64_t first = 0, last = 0;
    if (page.InkedLines(plane, first, last)) top = std::min(top, first);
  }
  return top < page.FirstLine() + page.LineCount() ? top : page.FirstLine();
}

// Each picture pixel maps to a rectangle of page cells, in which every plane is counted on its
// own. A plane that shows sets its bit, and the two shade flags are then decided for the pixel as
// a whole.
void Render(const DecodedPage& page, const View& v, Picture& out) {
  const int64_t top = InkTop(page);
  out.width = v.width;
  out.height = v.height;
  out.pixels.assign(size_t{v.width} * v.height, 0);
  for (uint32_t oy = 0; oy < v.height; ++oy) {
    // Views may start above the ink, so the offset can be negative and must round down: -36.5
    // becomes -37. A cast alone would round towards zero and make the rows around the first inked
    // line uneven.
    const int64_t ya = top + static_cast<int64_t>(std::floor(v.y0 + oy * v.sy));
    const int64_t yb =
        std::max(ya + 1, top + static_cast<int64_t>(std::floor(v.y0 + (oy + 1) * v.sy)));
    for (uint32_t ox = 0; ox < v.width; ++ox) {
      const int64_t xa = static_cast<int64_t>(std::floor(v.x0 + ox * v.sx));
      const int64_t xb = std::max(xa + 1, static_cast<int64_t>(std::floor(v.x0 + (ox + 1) * v.sx)));
      // Fractional scales give rectangles of unequal size (at 16.6 pixels the first is 16 wide and
      // the second 17), so shares are taken of the real cell count.
      const double cells = static_cast<double>((yb - ya) * (xb - xa));
      uint8_t index = 0;
      bool heavy = false;
      bool partial = true;  // every plane shown covers only part of the picture pixel
      for (int plane = 0; plane < kDecodedPlanes; ++plane) {
        int64_t inked = 0, twice = 0;
        for (int64_t y = ya; y < yb; ++y) {
          for (int64_t x = xa; x < xb; ++x) {
            inked += page.Value(plane, y, x) != 0;
            twice += page.Passes(plane, y, x) >= 2;
          }
        }
        // Zero needs its own test, because inked >= 0 would hold for planes without ink too.
        const bool shows = v.minShare <= 0 ? inked > 0 : inked >= v.minShare * cells;
        if (shows) {
          index |= static_cast<uint8_t>(1u << plane);
          // Heavy means at least half of the plane's inked cells got two passes or more, for
          // example 5 of 10. One such plane darkens the whole pixel. The test belongs inside this
          // branch, as a plane without ink would pass it with 0 >= 0.
          heavy = heavy || 2 * twice >= inked;
          // A single plane that reaches the full share clears this for good, so a solid colour is
          // not paled by a sparse one on top of it.
          partial = partial && inked < kFullShare * cells;
        }
      }
      if (heavy) index |= kHeavy;
      // partial is still true when no plane shows, so bare paper has to be excluded. Views with
      // minShare 0 skip the flag, or their thin lines would all come out pale.
      if (partial && index != 0 && v.minShare > 0) index |= kLight;
      out.pixels[size_t{oy} * v.width + ox] = index;
    }
  }
}

}  // namespace

const std::array<std::array<uint8_t, 3>, kPictureColours>& PicturePalette() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const auto palette = [] {
    std::array<std::array<uint8_t, 3>, kPictureColours> p{};
    // K, C, M, Y as printed on white; where inks overlap their shares multiply. Bare paper is
    // grey so that white ink shows.
    static const double kInk[4][3] = {{25, 25, 25}, {0, 170, 230}, {225, 0, 140}, {255, 225, 0}};
    static const double kPaper = 140;
    static const double kHeavyShare = 0.55;  // what ink laid twice lets through of the colour
    for (int i = 0; i < kPictureColours; ++i) {
      for (int c = 0; c < 3; ++c) {
        // White has no row in kInk: its bit only lifts the base from paper to 255, and under a
        // colour it changes nothing, so K with W looks like K alone. Cyan over magenta multiplies
        // to 0 red, 0 green and 230 * 140 / 255, about 126, blue.
        double v = (i & 31) == 0 ? kPaper : 255.0;
        for (int ink = 0; ink < 4; ++ink) {
          if ((i >> ink) & 1) v *= kInk[ink][c] / 255.0;
        }
        // Only the four colour inks darken; white laid twice stays white.
        if ((i & kHeavy) != 0 && (i & 15) != 0) v *= kHeavyShare;
        // Mixes halfway to the paper after any darkening: cyan's red of 0 becomes 70, while bare
        // paper keeps its 140.
        if ((i & kLight) != 0) v = (v + kPaper) / 2;
        p[static_cast<size_t>(i)][static_cast<size_t>(c)] = static_cast<uint8_t>(std::lround(v));
      }
    }
    return p;
  }();
  return palette;
}

const std::vector<PictureInfo>& PictureList() {
  // The order matters: a run of the tool without ids draws the pictures in this order, and --list
  // prints its rows in it.
  static const std::vector<PictureInfo> list = {
      {137, "nozzle check (135, 153), beside \"go ahead\"",
       "every nozzle fires: each bar of the eight rows shows an unbroken line per nozzle",
       "nozzle check, head A box ticked (whole width, top 480 lines)", "none"},
      {138, "nozzle check (135, 153), beside \"clean the heads first\"",
       "missing nozzles: lines left out in the bars (head B's white shows through)",
       "nozzle check, head A box ticked (whole width, top 480 lines)",
       "dead nozzles: one or two in each row of head A (and two of head B, hidden under the "
       "colours)"},
      {140, "verticality (139)", "the lines incline left (their lower end lies further left)",
       "verticality check, left to right (first 8 lines, both bands)",
       "head leans: -0.03 pixel per line down the head"},
      {141, "verticality (139)", "the lines incline right", "verticality check, left to right",
       "head leans: +0.03 pixel per line down the head"},
      {142, "verticality (139)", "the lines are vertical", "verticality check, left to right",
       "none"},
      {169, "vertical axis (144), figure 1", "feed right: even colour blocks, the solid line whole",
       "vertical axis print, Pass 2, step value 1000 (whole width, first 700 lines)", "none"},
      {170, "vertical axis (144), figure 2",
       "paper fed too far: a pale band in the blocks where the passes leave a gap, the solid "
       "line separated in two",
       "vertical axis print, Pass 2, step value 1000",
       "the paper moves 4 % more than the step value assumes (needs step 1040)"},
      {171, "vertical axis (144), figure 3",
       "paper fed too short: a dark band where the passes overlap, the solid line separated",
       "vertical axis print, Pass 2, step value 1000",
       "the paper moves 4 % less than the step value assumes (needs step 960)"},
      {147, "bidirectional (143, 157), beside \"shorter in the right\"",
       "each bar split: the short line (forward pass) right of the long one (reverse pass)",
       "bidirectional print (single head), Draft, value 12 (two bars, 2x wide)",
       "reverse passes need 6 pixels: the value is 6 too high"},
      {148, "bidirectional (143, 157), beside \"shorter in the left\"",
       "the short line left of the long one", "bidirectional print (single head), Draft, value 0",
       "reverse passes need 6 pixels: the value is 6 too low"},
      {149, "bidirectional (143, 157) and horizontal head gap (145)",
       "the long and the short line merged", "bidirectional print (single head), Draft, value 6",
       "reverse passes need 6 pixels: the value matches"},
      {155, "horizontal head gap (145), left picture",
       "head B's lines (white) ahead of head A's (black) in the printing direction",
       "horizontal head-gap print, two heads, Draft, L->R value 12 (two bars, 2x wide)",
       "head B needs 6 pixels in forward passes: the value is 6 too high"},
      {156, "horizontal head gap (145), middle picture",
       "head B's lines (white) behind head A's (black)",
       "horizontal head-gap print, two heads, Draft, L->R value 0",
       "head B needs 6 pixels in forward passes: the value is 6 too low"},
      {151, "vertical head gap (146)", "the white line above the black line",
       "vertical head-gap print, two heads, Pass 2, value 16 (second line group, 2x wide, 4x "
       "high)",
       "head B needs 8 lines: the value is 8 too high"},
      {152, "vertical head gap (146)", "the white line below the black line",
       "vertical head-gap print, two heads, Pass 2, value 0",
       "head B needs 8 lines: the value is 8 too low"},
      {1276, "vertical head gap (146)", "the white line on the black line (merged)",
       "vertical head-gap print, two heads, Pass 2, value 8", "head B needs 8 lines: matches"},
      {158, "comprehensive (154)",
       "horizontal and vertical lines merged on even dithered colour blocks",
       "comprehensive print, two heads, Draft, Pass 2 (whole width, first 960 lines)",
       "none: every calibration value matches the machine"},
  };
  return list;
}

// why is written without a check, so it must point to a string. picture is touched only once the
// print, and the page file if asked for, have succeeded.
bool RenderPicture(int id, Picture& picture, std::string* why, const std::string& pagePath) {
  Recipe r;
  if (!RecipeOf(id, r)) {
    *why = "no picture " + std::to_string(id);
    return false;
  }
  PictureStudio studio;
  // The machine has to get its second head before Print runs on it.
  if (r.twoHeads) studio.MakeTwoHeadMachine();
  // The page is made only as wide as the view reaches: 40 + 320 * 0.5 = 200 pixels for the
  // head-gap pictures, 7200 for the nozzle check.
  const auto pixels = static_cast<uint32_t>(std::ceil(r.view.x0 + r.view.width * r.view.sx));
  const uint32_t lines = r.keepLines;
  const auto decoder = studio.Print(r.mechanics, pixels, lines, r.print, why);
  if (!decoder) return false;
  if (!pagePath.empty() && !WritePagePng(decoder->Page(), pagePath)) {
    *why = "cannot write " + pagePath;
    return false;
  }
  Render(decoder->Page(), r.view, picture);
  return true;
}

bool WritePicturePng(const Picture& picture, const std::string& path) {
  // The rows are handed to libpng as bare pointers, so a pixel buffer smaller than width times
  // height would be read past its end.
  if (picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() != size_t{picture.width} * picture.height) {
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so a failure in any later png call ends
  // in this cleanup. The null test comes first because png_jmpbuf needs a valid png. A jump runs
  // no destructors, so keep objects that own memory out of the code below.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[kPictureColours];
  for (int i = 0; i < kPictureColours; ++i) {
    const auto& c = PicturePalette()[static_cast<size_t>(i)];
    colours[i] = {c[0], c[1], c[2]};
  }
  // The palette and the header fields must be set before png_write_info, which writes them out.
  png_set_PLTE(png, info, colours, kPictureColours);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (uint32_t y = 0; y < picture.height; ++y) {
    png_write_row(png, picture.pixels.data() + size_t{y} * picture.width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what is still buffered, so a full disk may show up only here; the result
  // therefore counts as part of the write.
  return std::fclose(file) == 0;
}

bool ReadPicturePng(const std::string& path, Picture& picture) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const uint32_t w = png_get_image_width(png, info);
  const uint32_t h = png_get_image_height(png, info);
  // An 8-bit palette row is exactly w bytes, which the row reads below depend on. The limit of
  // 4096 a side keeps the buffer within 16 MiB, whatever size the file claims.
  const bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                  png_get_bit_depth(png, info) == 8 && w > 0 && h > 0 && w <= 4096 && h <= 4096;
  if (ok) {
    // From here on a decoding error leaves the new size and perhaps some rows in picture, so its
    // contents count only when the result is true.
    picture.width = w;
    picture.height = h;
    picture.pixels.assign(size_t{w} * h, 0);
    for (uint32_t y = 0; y < h; ++y)
      png_read_row(png, picture.pixels.data() + size_t{y} * w, nullptr);
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

}  // namespace velmora::pictures
