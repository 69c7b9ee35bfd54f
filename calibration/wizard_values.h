// What the calibration windows show in their lists and how they read their fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::calibration {

// Characters of a field read when a value is saved or compared, and when it goes to a print.
constexpr size_t kSaveFieldChars = 16;
constexpr size_t kPrintFieldChars = 7;

// Reads at most `maxChars` characters of `text` as a signed decimal number: leading blanks, an
// optional sign, then digits up to the first other character. Text that is not a number reads
// as 0; values beyond the 32-bit range are clamped to it. Any thread.
int32_t ParseSignedDecimal(std::string_view text, size_t maxChars);

// The resolution list: "Draft", "Text", "Picture", "Photo" (or their Chinese names) for the
// resolution indexes 0..3. Interface language of the moment. Any thread.
std::vector<std::string> ResolutionListItems();
// The pass list: "Pass %d" for the first `count` (at most 5) of the pass counts 2, 3, 4, 6, 8.
std::vector<std::string> PassListItems(size_t count);

// Index 0..3 of an X resolution in 270, 300, 360, 450 and of a Y resolution in 600, 900, 1200,
// 1800; 0 when the value is none of them. Any thread.
uint8_t ResolutionIndexOfX(uint32_t xResolution);
uint8_t ResolutionIndexOfY(uint32_t yResolution);

}  // namespace velmora::calibration
