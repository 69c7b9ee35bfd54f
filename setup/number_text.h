// Numbers in the set-up windows' boxes: shown with "%d", read back as signed decimal text and cut
// to the width of the field they fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Reads at most `maxChars` characters of `text` as a signed decimal number: leading blanks, an
// optional sign, then digits up to the first other character. Text that holds no number reads
// as 0. Any thread.
int64_t ParseSignedDecimal(std::string_view text, size_t maxChars);

// The boxes' reading: at most 15 characters, cut to 8 or 16 bits (-1 gives 255 or 65535).
uint8_t ReadByteField(std::string_view text);
uint16_t ReadWordField(std::string_view text);

// "%d" of a value.
std::string ShowNumber(int64_t value);

}  // namespace velmora
