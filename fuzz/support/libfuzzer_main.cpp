// libFuzzer entry point of a fuzz target.
#include <cstddef>
#include <cstdint>

#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunFuzzInput(data, size);
}
