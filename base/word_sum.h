// The 16-bit wrap-around sum used by the USB frames, the waveform files and the log's dump.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_order.h"

namespace velmora {

// Sum of `words` little-endian 16-bit words starting at `data`, modulo 2^16.
inline uint16_t WordSum(const uint8_t* data, size_t words) {
  uint32_t sum = 0;
  for (size_t i = 0; i < words; ++i) sum += GetU16(data + 2 * i);
  return static_cast<uint16_t>(sum);
}

}  // namespace velmora
