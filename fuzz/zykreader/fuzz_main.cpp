// libFuzzer entry point of the zykreader fuzz target.
#include <cstddef>
#include <cstdint>

#include "zykreader_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunZykreaderInput(data, size);
}
