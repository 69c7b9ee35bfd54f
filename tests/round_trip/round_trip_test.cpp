// Whole-pipeline round trip: an image made by the rasterizer is written as a print file of each
// RIP, printed through the job dispatcher, the reader, the line intake, the pass and head-data
// builder and the swath queue into an in-process printer link, and the page is rebuilt from the
// swaths the printer received. The page must hold every copy of the image pixel for pixel, each
// pixel inked by one swath, with the colour bars where they are configured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/job_lifecycle.h"
#include "support/job_fixture.h"
#include "tools/rasterize/rasterize.h"
#include "vprinter/head_data_decoder.h"

namespace velmora::testing {
namespace {

using rasterize::FileKind;
using rasterize::Image;
using rasterize::PlaneImage;

constexpr uint32_t kWidth = 40;
constexpr uint32_t kHeight = 48;

// ---- The source image --------------------------------------------------------------------------

void Put(Image& img, uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

// Solid blocks of the four levels of every colour plane, an opaque photo-like gradient, a
// transparent area with single-pixel lines, and a varying alpha for the white plane.
Image SourceImage() {
  Image img;
  img.width = kWidth;
  img.height = kHeight;
  img.rgba.assign(size_t(kWidth) * kHeight * 4, 0);
  const uint8_t levels[4] = {0, 85, 170, 255};
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint8_t level = levels[(x / 10) % 4];
      if (y == 0 || y == kHeight - 1) {
        Put(img, x, y, 0, 0, 0, 255);  // black top and bottom lines, full white under them
      } else if (y < 9) {
        // Rows 1..8: solid blocks; two rows per ink: cyan, magenta, yellow, black.
        const uint32_t ink = (y - 1) / 2;
        const uint8_t v = static_cast<uint8_t>(255 - level);
        if (ink == 0) Put(img, x, y, v, 255, 255, levels[3 - (x / 10) % 4]);
        if (ink == 1) Put(img, x, y, 255, v, 255, 255);
        if (ink == 2) Put(img, x, y, 255, 255, v, 255);
        if (ink == 3) Put(img, x, y, v, v, v, 255);
      } else if (y < 16) {
        // Rows 9..15: a smooth colour field, dithered.
        Put(img, x, y, static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 15),
            static_cast<uint8_t>(255 - x * 5), static_cast<uint8_t>(128 + x * 3));
      } else {
        // Rows 16..46: transparent, crossed by one-pixel lines.
        if (x == 3 || x == kWidth - 1) Put(img, x, y, 0, 0, 0, 255);
        if (y == 19) Put(img, x, y, 0, 255, 255, 255);
        if (x == 20 && y == 17) Put(img, x, y, 255, 0, 255, 170);
      }
    }
  }
  return img;
}

// ---- Cases
// ---------------------------------------------------------------------------------------

enum class Mode { OneCopy, Copies, Seamless, ByLength };

struct Case {
  RipKind kind;
  uint16_t x;
  uint16_t y;
  bool feather;
  bool doubleHead;
  Mode mode;
  uint8_t barMm;
  uint8_t marginMm;
};

const char* KindName(RipKind k) {
  switch (k) {
    case RipKind::Wasatch:
      return "Wasatch";
    case RipKind::PhotoPrint:
      return "PhotoPrint";
    case RipKind::Aicolor:
      return "Aicolor";
    default:
      return "Parvex";
  }
}
const char* ModeName(Mode m) {
  switch (m) {
    case Mode::OneCopy:
      return "OneCopy";
    case Mode::Copies:
      return "Copies";
    case Mode::Seamless:
      return "Seamless";
    default:
      return "ByLength";
  }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  std::string n = std::string(KindName(c.kind)) + "_" + std::to_string(c.x) + "x" +
                  std::to_string(c.y) + "_" + ModeName(c.mode) + (c.feather ? "_Feather" : "") +
                  (c.doubleHead ? "_TwoHeads" : "_OneHead");
  if (c.barMm) n += "_Bars" + std::to_string(c.barMm);
  if (c.marginMm) n += "_Margin" + std::to_string(c.marginMm);
  return n;
}

// Every RIP at every X and Y resolution. Feathering, the head arrangement and the copy mode are
// spread so that every value of each meets every value of every other setting (and feathering
// and two heads meet at every Y resolution); the colour bars and the margin come every third
// and fifth case.
std::vector<Case> AllCases() {
  const RipKind kinds[] = {RipKind::Wasatch, RipKind::PhotoPrint, RipKind::Aicolor,
                           RipKind::Parvex};
  const uint16_t xs[] = {270, 300, 360, 450};
  const uint16_t ys[] = {600, 1200, 1800, 2400};
  const Mode modes[] = {Mode::OneCopy, Mode::Copies, Mode::Seamless, Mode::ByLength};
  std::vector<Case> cases;
  int i = 0;
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      for (int c = 0; c < 4; ++c, ++i) {
        Case k{kinds[a],           xs[b], ys[c], (b + c) % 2 == 1, (a + c) % 2 == 1,
               modes[(a + b) % 4], 0,     0};
        if (i % 3 == 0) k.barMm = 1;
        if (i % 5 == 0) k.marginMm = 2;
        cases.push_back(k);
      }
    }
  }
  return cases;
}

// ---- The run -----------------------------------------------------------------------------------

FileKind FileKindOf(RipKind k) {
  switch (k) {
    case RipKind::Wasatch:
      return FileKind::Wasatch;
    case RipKind::PhotoPrint:
      return FileKind::PhotoPrint;
    case RipKind::Aicolor:
      return FileKind::Aicolor;
    default:
      return FileKind::Zyk;
  }
}

// Pass table index of a Y resolution, for the per-pass parameter bytes.
int PassTable(uint16_t y) {
  switch (y / 300) {
    case 3:
      return 1;
    case 4:
      return 2;
    case 6:
      return 3;
    case 8:
      return 4;
    default:
      return 0;
  }
}
int XIndex(uint16_t x) {
  return x == 270 ? 0 : x == 300 ? 1 : x == 360 ? 2 : 3;
}

class RoundTrip : public JobFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void Run(const Case& c) {
    auto block = MakeTestParameterBlock();
    block[109] = c.feather ? 80 : 0;  // feather level: 160 nozzles of feathering band
    if (c.doubleHead) {
      block[90] = 0x30;                // heads A and B in two layers
      block[91] = 0x01;                // two heads
      block[45 + PassTable(c.y)] = 7;  // head B vertical offset, lines
      block[50 + XIndex(c.x)] = 5;     // head B offset, forward passes
      block[59 + XIndex(c.x)] = 9;     // head B offset, reverse passes
    }
    block[41 + XIndex(c.x)] = 3;  // correction of reverse passes
    block[214] = c.barMm;
    block[215] = c.marginMm;
    link_.SetParameterBlock(block);
    link_.KeepData(true);

    source_ = rasterize::Separate(SourceImage(), true);
    rasterize::Options o;
    o.kind = FileKindOf(c.kind);
    o.xResolution = c.x;
    o.yResolution = c.y;
    const std::string path = home_.Path() + "/job.prn";
    std::string error;
    ASSERT_TRUE(rasterize::WritePrintFile(source_, o, path, &error)) << error;
    std::snprintf(job().filePath, sizeof job().filePath, "%s", path.c_str());
    job().ripKind = static_cast<uint8_t>(c.kind);
    job().seamless = c.mode == Mode::Seamless;
    job().copies = c.mode == Mode::OneCopy ? 1 : c.mode == Mode::ByLength ? 0 : 2;
    // The whole millimetres nearest to one and a half images: the last repetition is cut.
    job().lengthMm = c.mode == Mode::ByLength
                         ? std::max<uint32_t>(1, (kHeight * 3 / 2 * 254 + c.y * 5) / (c.y * 10))
                         : 0;

    ASSERT_EQ(RunPrintFile(job()), 0u);
    ASSERT_EQ(job().errorCode.load(), 0) << LogText();

    // Lines each copy takes: Wasatch and AICOLOR leave the last line of every copy out.
    const uint32_t perCopy =
        c.kind == RipKind::Wasatch || c.kind == RipKind::Aicolor ? kHeight - 1 : kHeight;
    const uint32_t total =
        c.mode == Mode::ByLength ? job().totalLines.load() : perCopy * job().copies;
    ASSERT_GT(total, 0u);
    copies_.clear();
    for (uint32_t taken = 0; taken < total; taken += perCopy)
      copies_.push_back(std::min(perCopy, total - taken));
    ASSERT_EQ(job().linesTaken.load(), total);

    decoder_ = std::make_unique<HeadDataDecoder>(DecoderGeometryFromJob(job()));
    for (const SentSwath& s : link_.Sent()) {
      EXPECT_TRUE(decoder_->AddSwath(s.header.data(), s.data.data(), s.data.size()));
    }
  }

  // The value the page must show for source level `level` of `plane`: white prints large drops
  // on every row of head B, whatever the level.
  static uint8_t Printed(int plane, uint8_t level) { return plane == 4 && level ? 3 : level; }

  bool ImageLineInked(int64_t line) const {
    const int64_t lead = 4 * int64_t(job_->rowLeadBytes);
    const uint32_t count = static_cast<uint32_t>(4 * int64_t(job_->rowStride) - lead);
    for (int p = 0; p < kDecodedPlanes; ++p) {
      const std::vector<uint8_t> packed = decoder_->Page().PackedLine(p, line, lead, count);
      if (std::any_of(packed.begin(), packed.end(), [](uint8_t b) { return b != 0; })) return true;
    }
    return false;
  }

  void CheckPage(const Case& c) {
    EXPECT_EQ(decoder_->Stats().invalidCodes, 0u);
    EXPECT_EQ(decoder_->Stats().dropsWithoutInk, 0u);
    EXPECT_EQ(decoder_->Stats().dropsOutsideRow, 0u);
    EXPECT_EQ(decoder_->Stats().undecodedSwaths, 0u);
    EXPECT_EQ(decoder_->Stats().badHeaders, 0u);

    const int64_t lead = 4 * int64_t(job_->rowLeadBytes);
    const int64_t rowPixels = 4 * int64_t(job_->rowStride);
    const int64_t end = decoder_->Page().FirstLine() + decoder_->Page().LineCount();
    int64_t line = decoder_->Page().FirstLine();
    int mismatches = 0;
    for (size_t copy = 0; copy < copies_.size(); ++copy) {
      // A copy starts at the first inked image line; seamless copies follow each other directly.
      if (copy == 0 || c.mode != Mode::Seamless) {
        while (line < end && !ImageLineInked(line)) ++line;
      }
      ASSERT_LT(line, end) << "copy " << copy << " is missing";
      for (uint32_t i = 0; i < copies_[copy]; ++i, ++line) {
        for (int p = 0; p < kDecodedPlanes; ++p) {
          for (int64_t x = lead; x < rowPixels; ++x) {
            const int64_t sx = x - lead;
            const uint8_t want = sx < kWidth ? Printed(p, source_.Level(p, uint32_t(sx), i)) : 0;
            const uint8_t got = decoder_->Page().Value(p, line, x);
            if ((got != want || decoder_->Page().Passes(p, line, x) > 1) && ++mismatches <= 8) {
              ADD_FAILURE() << "copy " << copy << " line " << i << " plane " << p << " pixel " << sx
                            << ": printed " << int(got) << " by "
                            << int(decoder_->Page().Passes(p, line, x)) << " swaths, image "
                            << int(source_.Level(p, uint32_t(std::min<int64_t>(sx, kWidth - 1)),
                                                 i));
            }
          }
        }
        CheckBars(line);
      }
    }
    for (; line < end; ++line)
      EXPECT_FALSE(ImageLineInked(line)) << "ink after the last copy, line " << line;
    EXPECT_EQ(mismatches, 0);
  }

  // Solid bars in small drops (planes 0..3, one bar each) and the white bar in large drops under
  // all four, then the blank margin.
  void CheckBars(int64_t line) {
    const int64_t bar = 4 * int64_t(job_->colourBarBytes);
    for (int p = 0; p < kDecodedPlanes; ++p) {
      for (int64_t x = 0; x < 4 * int64_t(job_->rowLeadBytes); ++x) {
        uint8_t want = 0;
        if (p < 4 && x >= p * bar && x < (p + 1) * bar) want = 1;
        if (p == 4 && x < 4 * bar) want = 3;
        const uint8_t got = decoder_->Page().Value(p, line, x);
        if (got != want && ++barMismatches_ <= 4) {
          ADD_FAILURE() << "bar pixel " << x << " of plane " << p << " at line " << line << ": "
                        << int(got) << " instead of " << int(want);
        }
      }
    }
  }

  PlaneImage source_;
  std::vector<uint32_t> copies_;
  std::unique_ptr<HeadDataDecoder> decoder_;
  int barMismatches_ = 0;
};

TEST_P(RoundTrip, PageEqualsTheImage) {
  Run(GetParam());
  if (HasFatalFailure()) return;
  CheckPage(GetParam());
}

INSTANTIATE_TEST_SUITE_P(AllRips, RoundTrip, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace velmora::testing
