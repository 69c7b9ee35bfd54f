// The committed pictures of the wizard pages are what the tool draws: two are drawn again from
// their prints and compared pixel by pixel with the files in resources/images.
#include "tools/calibration_pictures/calibration_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/temp_home.h"

namespace velmora::pictures {
namespace {

std::string CommittedFile(int id) {
  return std::string(VELMORA_IMAGES_DIR) + "/calib_" + std::to_string(id) + ".png";
}

TEST(CalibrationPictures, EveryListedPictureIsCommittedAsASmallPaletteImage) {
  std::set<int> ids;
  for (const auto& info : PictureList()) {
    EXPECT_TRUE(ids.insert(info.id).second) << "listed twice: " << info.id;
    Picture picture;
    ASSERT_TRUE(ReadPicturePng(CommittedFile(info.id), picture)) << CommittedFile(info.id);
    EXPECT_LE(picture.width, 320u);
    EXPECT_LE(picture.height, 240u);
    std::set<uint8_t> colours(picture.pixels.begin(), picture.pixels.end());
    EXPECT_GE(colours.size(), 2u) << "calib_" << info.id << " shows something";
    for (uint8_t c : colours) EXPECT_LT(c, kPictureColours);
  }
  const std::set<int> expected = {137, 138, 140, 141, 142, 147, 148, 149, 151,
                                  152, 155, 156, 158, 169, 170, 171, 1276};
  EXPECT_EQ(ids, expected);
}

class RedrawnPicture : public ::testing::TestWithParam<int> {};

TEST_P(RedrawnPicture, EqualsTheCommittedFile) {
  Picture committed;
  ASSERT_TRUE(ReadPicturePng(CommittedFile(GetParam()), committed));
  Picture drawn;
  std::string why;
  ASSERT_TRUE(RenderPicture(GetParam(), drawn, &why)) << why;
  ASSERT_EQ(drawn.width, committed.width);
  ASSERT_EQ(drawn.height, committed.height);
  size_t differing = 0;
  for (size_t i = 0; i < drawn.pixels.size(); ++i)
    differing += drawn.pixels[i] != committed.pixels[i];
  EXPECT_EQ(differing, 0u) << "run scripts/make-calibration-pictures";
}

// The bidirectional print on one head and the vertical head-gap print on two heads.
INSTANTIATE_TEST_SUITE_P(Pictures, RedrawnPicture, ::testing::Values(147, 151),
                         [](const auto& p) { return "Calib" + std::to_string(p.param); });

TEST(CalibrationPictures, PngRoundTripAndRefusals) {
  testing::TempHome home("velmora-pictures-test");
  Picture p{3, 2, {0, 1, 2, 31, 32 | 1, 64 | 16}};
  const std::string path = home.Path() + "/p.png";
  ASSERT_TRUE(WritePicturePng(p, path));
  Picture back;
  ASSERT_TRUE(ReadPicturePng(path, back));
  EXPECT_EQ(back, p);
  EXPECT_FALSE(WritePicturePng(Picture{2, 2, {0, 0, 0}}, path)) << "pixels do not fill it";
  EXPECT_FALSE(ReadPicturePng(home.Path() + "/missing.png", back));
  Picture none;
  std::string why;
  EXPECT_FALSE(RenderPicture(139, none, &why));
  EXPECT_FALSE(why.empty());
}

TEST(CalibrationPictures, PaletteKeepsInksPaperAndWhiteApart) {
  const auto& pal = PicturePalette();
  // Paper and the five inks alone: six different colours.
  const std::set<std::array<uint8_t, 3>> single = {pal[0], pal[1], pal[2], pal[4], pal[8], pal[16]};
  EXPECT_EQ(single.size(), 6u);
  EXPECT_EQ(pal[16], (std::array<uint8_t, 3>{255, 255, 255})) << "white ink";
  EXPECT_NE(pal[0], pal[16]) << "paper is not white";
  EXPECT_LT(pal[kHeavy | 2][0] + pal[kHeavy | 2][1] + pal[kHeavy | 2][2],
            pal[2][0] + pal[2][1] + pal[2][2])
      << "ink laid twice is darker";
}

}  // namespace
}  // namespace velmora::pictures
