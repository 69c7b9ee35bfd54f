// Strict reading of numeric command-line values: the whole text must be a decimal number within
// the stated range, so that "abc", "1.5", "3x", "1e3", "" or "99999999999" are refused instead of
// being read as some other number.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::cli {

// True and `value` set when `text` is only decimal digits (at most 19) and lies in min..max.
bool ParseWholeNumber(const std::string& text, uint64_t min, uint64_t max, uint64_t& value);

}  // namespace velmora::cli
