/*
 * Builds the number digit by digit and tests the range last, so a refused text leaves the caller's
 * value as it was.
 */
#include "app/velmoractl/number_args.h"

namespace velmora::cli {

bool ParseWholeNumber(const std::string& text, uint64_t min, uint64_t max, uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');  // 19 digits cannot overflow 64 bits
  }
  if (v < min || v > max) return false;
  value = v;
  return true;
}

}  // namespace velmora::cli
