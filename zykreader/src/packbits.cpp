#include "packbits.h"

#include <cstring>

namespace velmora::zyk {

size_t DecodePackBits(const uint8_t* source, size_t length, uint8_t* destination,
                      size_t capacity) {
  const uint8_t* in = source;
  const uint8_t* const inEnd = source + length;
  uint8_t* out = destination;
  uint8_t* const outEnd = destination + capacity;

  while (in < inEnd && out < outEnd) {
    const int control = static_cast<int8_t>(*in++);
    if (control >= 0) {
      // Literal run of control + 1 bytes.
      size_t count = static_cast<size_t>(control) + 1;
      const size_t available = static_cast<size_t>(inEnd - in);
      if (count > available) count = available;
      const size_t room = static_cast<size_t>(outEnd - out);
      const size_t copied = count < room ? count : room;
      std::memcpy(out, in, copied);
      out += copied;
      in += count;
    } else if (control != -128) {
      // The next byte repeated 1 - control times.
      if (in == inEnd) break;
      const uint8_t value = *in++;
      size_t count = static_cast<size_t>(1 - control);
      const size_t room = static_cast<size_t>(outEnd - out);
      if (count > room) count = room;
      std::memset(out, value, count);
      out += count;
    }
  }
  return static_cast<size_t>(out - destination);
}

}  // namespace velmora::zyk
