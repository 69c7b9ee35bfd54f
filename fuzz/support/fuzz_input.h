// The one function every fuzz target defines: it runs one input through the code under test and
// aborts when the code breaks one of the target's checks. The libFuzzer entry point and the
// corpus replay program both call it.
#pragma once

#include <cstddef>
#include <cstdint>

int RunFuzzInput(const uint8_t* data, size_t size);
