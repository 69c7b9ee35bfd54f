// The picture of the chosen print file: drawn from the file's own lines in the ink colours, for
// every RIP, and shown in the window once a file is chosen.
#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/file_preview.h"
#include "main_window_fixture.h"
#include "support/file_text.h"

namespace velmora::testing {
namespace {

// Left half cyan, right half white paper; the bottom quarter black.
rasterize::Image TwoFields(uint32_t width, uint32_t height) {
  // The buffer holds four bytes a pixel in rows without padding. The size_t cast comes first in
  // the product, so a large picture is not multiplied in 32 bits and cut short.
  rasterize::Image img;
  img.width = width;
  img.height = height;
  img.rgba.resize(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &img.rgba[(size_t{y} * width + x) * 4];
      // At 64 x 40 the black band begins at row 40 * 3 / 4 = 30 and the cyan field covers columns
      // 0 to 31.
      const bool black = y >= height * 3 / 4;
      const bool cyan = x < width / 2;
      // Black wins over cyan where the two overlap. Cyan clears only the red byte, giving 0, 255,
      // 255, and paper keeps all three at 255.
      p[0] = black || cyan ? 0 : 255;
      p[1] = black ? 0 : 255;
      p[2] = black ? 0 : 255;
      p[3] = 255;
    }
  }
  return img;
}

// The preview has three bytes a pixel and no alpha, unlike the source picture's four. The pointer
// leads into the image's own buffer, so the image must outlive it, and x and y must lie inside the
// picture.
const uint8_t* Pixel(const PreviewImage& image, uint32_t x, uint32_t y) {
  return &image.rgb[(size_t{y} * image.width + x) * 3];
}

class PreviewOfEachRip : public MainWindowTest, public ::testing::WithParamInterface<RipKind> {};

TEST_P(PreviewOfEachRip, ShowsThePlanesInTheirInkColours) {
  const RipKind kind = GetParam();
  const std::string path = home_.Path() + "/two-fields." + e2e::RipName(kind);
  rasterize::PlaneImage planes;
  std::string error;
  ASSERT_TRUE(e2e::WriteJobFile(TwoFields(64, 40), kind, 360, 360, false, path, planes, &error))
      << error;

  PreviewImage image;
  std::atomic<bool> stop{false};
  ASSERT_TRUE(RenderPreview(path, kind, stop, image));
  EXPECT_EQ(image.width, 64u);
  EXPECT_EQ(image.height, 40u);
  // The three samples lie well inside their fields: (4, 4) in cyan, (60, 4) in paper, (60, 38) in
  // the black band from row 30 on. Ink colours get some tolerance, while paper without ink must be
  // exactly white.
  const uint8_t* cyan = Pixel(image, 4, 4);
  EXPECT_LT(cyan[0], 40);
  EXPECT_GT(cyan[1], 215);
  EXPECT_GT(cyan[2], 215);
  const uint8_t* paper = Pixel(image, 60, 4);
  EXPECT_EQ(paper[0], 255);
  EXPECT_EQ(paper[1], 255);
  EXPECT_EQ(paper[2], 255);
  const uint8_t* black = Pixel(image, 60, 38);
  EXPECT_LT(black[0] + black[1] + black[2], 60);

  const std::string png = home_.Path() + "/p.png";
  ASSERT_TRUE(WritePreviewPng(image, png));
  // A PNG file begins with a byte that is not a letter, so the three letters are read from offset
  // 1.
  EXPECT_EQ(FileText(png).substr(1, 3), "PNG");
}

INSTANTIATE_TEST_SUITE_P(Rips, PreviewOfEachRip,
                         ::testing::Values(RipKind::Wasatch, RipKind::PhotoPrint, RipKind::Aicolor,
                                           RipKind::Parvex),
                         [](const ::testing::TestParamInfo<RipKind>& p) {
                           return std::string(e2e::RipName(p.param));
                         });

TEST_F(MainWindowTest, NoPreviewForABrokenFileOrOnceStopped) {
  const std::string path = MakeFile(RipKind::PhotoPrint);
  PreviewImage image;
  // The flag is up before the call, so a file made by the fixture must still give no picture.
  std::atomic<bool> stop{true};
  EXPECT_FALSE(RenderPreview(path, RipKind::PhotoPrint, stop, image));
  // With the flag down, the failures that follow come from the files themselves.
  stop = false;
  const std::string shortFile = home_.Path() + "/short.prt";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // preview opens the file.
  std::ofstream(shortFile) << "not a print file";
  EXPECT_FALSE(RenderPreview(shortFile, RipKind::PhotoPrint, stop, image));
  EXPECT_FALSE(RenderPreview(home_.Path() + "/missing.prn", RipKind::Parvex, stop, image));
  // A header claiming a huge image is read no further than the lines the preview samples.
  std::string head(48, '\0');
  // Numbers in the header have their low byte first: 104 + 1 * 256 = 360.
  head[4] = 104, head[5] = 1, head[8] = 104, head[9] = 1;     // 360 dpi
  head[16] = 0, head[17] = 0, head[18] = 0, head[19] = 0x10;  // 2^28 lines
  head[12] = 16, head[20] = 64, head[28] = 5, head[32] = 2;
  const std::string huge = home_.Path() + "/huge.prt";
  std::ofstream(huge, std::ios::binary) << head << std::string(200, '\xFF');
  EXPECT_FALSE(RenderPreview(huge, RipKind::PhotoPrint, stop, image))
      << "the sampled lines are missing";
}

TEST_F(MainWindowTest, TheWindowShowsThePreviewOfTheChosenFile) {
  const std::string file = MakeFile(RipKind::PhotoPrint);
  Start([&](MainDialog& d) {
    ASSERT_TRUE(d.Click(mid::kRipPhotoPrint));
    ChooseFile(ui_, d, file);
    // The test joins before each look at the path, so it reads the finished result and not a state
    // in between.
    d.JoinPreview();
    const std::string first = d.PreviewImagePath();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(std::filesystem::exists(first));

    ChooseFile(ui_, d, file);
    d.JoinPreview();
    EXPECT_NE(d.PreviewImagePath(), first) << "each picture is a new path";

    // A file that cannot be drawn must clear the path, or the window would go on showing the
    // picture of the file chosen before.
    ChooseFile(ui_, d, home_.Path() + "/missing.prt");
    d.JoinPreview();
    EXPECT_EQ(d.PreviewImagePath(), "");
  });
}

}  // namespace
}  // namespace velmora::testing
