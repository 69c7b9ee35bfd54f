// The head-data sweep for any processor: bit deposit done one bit at a time.
#include <cstdint>

#define SWEEP_ENTRY SweepGeneric
namespace velmora::head_data {
namespace {
inline uint64_t SweepDeposit(uint64_t src, uint64_t mask) {
  uint64_t out = 0;
  while (mask != 0) {
    const uint64_t lowest = mask & (~mask + 1);
    if (src & 1) out |= lowest;
    src >>= 1;
    mask &= mask - 1;
  }
  return out;
}
inline uint64_t SweepPopCount(uint64_t x) {
  return static_cast<uint64_t>(__builtin_popcountll(x));
}
}  // namespace
}  // namespace velmora::head_data
#include "pipeline/head_data_sweep.inc"
