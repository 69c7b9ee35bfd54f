/*
 * Converts between numbers and the text of edit boxes. Parsing stops at the first character that
 * does not fit and reports no error; the byte and word readers then narrow the result to their
 * field.
 */
#include "setup/number_text.h"

namespace velmora {

namespace {
constexpr size_t kFieldChars = 15;
}

int64_t ParseSignedDecimal(std::string_view text, size_t maxChars) {
  text = text.substr(0, maxChars);
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // At most 19 digits fit; the boxes pass 15 characters, so the bound only guards other callers.
  uint64_t value = 0;
  for (size_t digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // Eighteen digits stay below 2^63, so neither the signed conversion nor the negation can
    // overflow. Further digits are ignored.
    if (digits >= 18) break;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  const auto magnitude = static_cast<int64_t>(value);
  return negative ? -magnitude : magnitude;
}

uint8_t ReadByteField(std::string_view text) {
  // Keeps the low eight bits without a range check: 300 is 0x12C and gives 44.
  return static_cast<uint8_t>(static_cast<uint64_t>(ParseSignedDecimal(text, kFieldChars)));
}

uint16_t ReadWordField(std::string_view text) {
  return static_cast<uint16_t>(static_cast<uint64_t>(ParseSignedDecimal(text, kFieldChars)));
}

std::string ShowNumber(int64_t value) {
  return std::to_string(value);
}

}  // namespace velmora
