// The head-data sweep for processors with the bit-deposit and 256-bit vector instructions
// (compiled with -mbmi2 -mavx2).
#if defined(__x86_64__) && defined(__BMI2__) && defined(__AVX2__)
#include <immintrin.h>

#include <cstdint>

#define SWEEP_ENTRY SweepBmi2
namespace velmora::head_data {
namespace {
inline uint64_t SweepDeposit(uint64_t src, uint64_t mask) {
  return _pdep_u64(src, mask);
}
inline uint64_t SweepPopCount(uint64_t x) {
  return static_cast<uint64_t>(_mm_popcnt_u64(x));
}
}  // namespace
}  // namespace velmora::head_data
#include "pipeline/head_data_sweep.inc"

#else
#include "pipeline/head_data_kernel.h"
namespace velmora::head_data {
void SweepBmi2(PrintJob& job, const PlaneLayout* planes, size_t count, SweepParts parts) {
  SweepGeneric(job, planes, count, parts);
}
}  // namespace velmora::head_data
#endif
