/*
 * Translates list indexes into resolutions, names and pass counts, and resolutions back into
 * indexes, from constant arrays. An index past the end falls back to entry 0, and so does a failed
 * search, so a result of 0 may mean either the first entry or an unknown value.
 */
#include "calibration/resolution_tables.h"

namespace velmora {

namespace {

constexpr uint16_t kX[4] = {270, 300, 360, 450};
constexpr uint16_t kY[4] = {600, 900, 1200, 1800};
constexpr uint8_t kPasses[kPassListEntries] = {2, 3, 4, 6, 8};

}  // namespace

uint16_t XResolutionByIndex(uint8_t index) {
  return kX[index < 4 ? index : 0];
}

uint16_t YResolutionByIndex(uint8_t index) {
  return kY[index < 4 ? index : 0];
}

uint8_t FindResolutionXIndex(uint16_t value) {
  for (uint8_t i = 0; i < 4; ++i) {
    if (kX[i] == value) return i;
  }
  return 0;
}

uint8_t FindResolutionYIndex(uint16_t value) {
  for (uint8_t i = 0; i < 4; ++i) {
    if (kY[i] == value) return i;
  }
  return 0;
}

const char* ResolutionName(uint8_t index, bool chinese) {
  static const char* const kEnglish[4] = {"Draft", "Text", "Picture", "Photo"};
  static const char* const kChinese[4] = {"草稿", "文字", "图像", "照片"};
  const uint8_t i = index < 4 ? index : 0;
  return chinese ? kChinese[i] : kEnglish[i];
}

uint8_t PassCountByIndex(uint8_t passIndex) {
  return kPasses[passIndex < kPassListEntries ? passIndex : 0];
}

uint16_t YResolutionByPassIndex(uint8_t passIndex) {
  // Each pass stands for 300 dpi: index 4 gives 8 x 300 = 2400, which kY lacks, so
  // FindResolutionYIndex returns 0 for it.
  return static_cast<uint16_t>(PassCountByIndex(passIndex) * 300);
}

}  // namespace velmora
