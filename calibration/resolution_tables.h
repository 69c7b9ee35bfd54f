// The resolution tables the calibration pages and the print base setup share, and the pass list
// of the calibration pages.
//
// Constant data: any thread.
#pragma once

#include <cstdint>

namespace velmora {

// X resolution (dpi) of resolution index 0..3: 270, 300, 360, 450; an index above 3 gives 270.
uint16_t XResolutionByIndex(uint8_t index);
// Y resolution (dpi) of resolution index 0..3: 600, 900, 1200, 1800; an index above 3 gives 600.
uint16_t YResolutionByIndex(uint8_t index);
// Index 0..3 of the first entry equal to `value`; 0 when none is.
uint8_t FindResolutionXIndex(uint16_t value);
uint8_t FindResolutionYIndex(uint16_t value);

// Entry of the resolution list: "Draft", "Text", "Picture", "Photo" (or the Chinese names, UTF-8);
// an index above 3 gives the first entry.
const char* ResolutionName(uint8_t index, bool chinese);

// Number of entries of the pass list (pass indexes 0..4).
constexpr uint8_t kPassListEntries = 5;
// Pass count of pass index 0..4: 2, 3, 4, 6, 8; an index above 4 gives 2.
uint8_t PassCountByIndex(uint8_t passIndex);
// Y resolution of pass index 0..4: 600, 900, 1200, 1800, 2400; an index above 4 gives 600.
uint16_t YResolutionByPassIndex(uint8_t passIndex);

}  // namespace velmora
