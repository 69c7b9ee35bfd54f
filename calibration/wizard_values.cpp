/*
 * Turns field text into numbers and printer resolutions into list positions. List order is the
 * contract: a position in the returned items is the same index that the resolution lookups give,
 * so 360 in X gives 2, the "Picture" entry.
 */
#include "calibration/wizard_values.h"

#include <cstdio>
#include <limits>

#include "platform/locale.h"

namespace velmora::calibration {

int32_t ParseSignedDecimal(std::string_view text, size_t maxChars) {
  // Cutting comes first, so blanks and the sign use up the limit: with 7 characters, "  -12345"
  // reads as -1234.
  text = text.substr(0, maxChars);
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  // One above the positive maximum, so that -2147483648 stays reachable; clamping after each digit
  // also keeps the 64-bit value from overflowing on long input.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

std::vector<std::string> ResolutionListItems() {
  if (platform::IsChineseUi()) return {"草稿", "文字", "图像", "照片"};
  return {"Draft", "Text", "Picture", "Photo"};
}

std::vector<std::string> PassListItems(size_t count) {
  constexpr int kPasses[] = {2, 3, 4, 6, 8};
  std::vector<std::string> items;
  for (size_t i = 0; i < count && i < std::size(kPasses); ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "Pass %d", kPasses[i]);
    items.emplace_back(text);
  }
  return items;
}

namespace {

uint8_t IndexIn(const uint32_t (&table)[4], uint32_t value) {
  for (uint8_t i = 0; i < 4; ++i) {
    if (table[i] == value) return i;
  }
  // An unlisted value is indistinguishable from the first entry: a Y resolution of 2400 gives 0,
  // just as 600 does.
  return 0;
}

}  // namespace

uint8_t ResolutionIndexOfX(uint32_t xResolution) {
  static constexpr uint32_t kX[4] = {270, 300, 360, 450};
  return IndexIn(kX, xResolution);
}

uint8_t ResolutionIndexOfY(uint32_t yResolution) {
  static constexpr uint32_t kY[4] = {600, 900, 1200, 1800};
  return IndexIn(kY, yResolution);
}

}  // namespace velmora::calibration
