// The zykreader fuzz target: runs one input through the library as a host-fed reading.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads `data` as a Zyk file twice, once in large reads and once in small pieces, fetches every
// plane of every line (up to a bound) and aborts when a line fetched in both readings differs.
int RunZykreaderInput(const uint8_t* data, size_t size);
