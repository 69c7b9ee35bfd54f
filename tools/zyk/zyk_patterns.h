// Generated page content for Zyk files: used by velmora-zykwrite, tests and benchmarks.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/zyk/zyk_writer.h"

namespace velmora::zyk {

enum class ZykPattern : uint8_t {
  kBlank,        // every pixel off
  kMostlyBlank,  // short marks on a few lines, the rest blank
  kBars,         // vertical bars, a different width per plane
  kHalftone,     // ordered-dither halftone of a smooth tone field, shifted per plane
  kRandom,       // random bytes
};

// Name as typed on a command line ("blank", "mostly-blank", "bars", "halftone", "random").
bool ParsePattern(std::string_view name, ZykPattern& pattern);

// Fills every plane line of `image` (allocated to its geometry first); `seed` drives the random
// parts, so equal seeds give equal pages.
void FillPattern(ZykImage& image, ZykPattern pattern, uint32_t seed);

}  // namespace velmora::zyk
