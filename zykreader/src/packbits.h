// PackBits run-length decoding of one plane entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::zyk {

// Decodes the `length` bytes at `source` into `destination` and returns the bytes written. Never
// writes outside `destination .. destination + capacity` (output beyond it is dropped) and never
// reads outside the entry (a run cut by the end of the entry is shortened, a repeat without its
// byte is dropped). Bytes of `destination` past the returned count may have been overwritten.
size_t DecodePackBits(const uint8_t* source, size_t length, uint8_t* destination, size_t capacity);

}  // namespace velmora::zyk
