#include "packbits.h"

#include <cstring>

namespace velmora::zyk {

namespace {

// The longest run either kind of control byte describes.
constexpr size_t kLongestRun = 128;

// Copies `count` (1..128) bytes in one fixed-size block of 16, 32, 64 or 128 bytes; both sides
// must have 128 bytes. Fixed sizes compile to a few vector moves.
inline void CopyRun(uint8_t* out, const uint8_t* in, size_t count) {
  if (count <= 16) {
    std::memcpy(out, in, 16);
  } else if (count <= 32) {
    std::memcpy(out, in, 32);
  } else if (count <= 64) {
    std::memcpy(out, in, 64);
  } else {
    std::memcpy(out, in, kLongestRun);
  }
}

// Sets `count` (2..128) bytes to `value` the same way.
inline void FillRun(uint8_t* out, uint8_t value, size_t count) {
  if (count <= 16) {
    std::memset(out, value, 16);
  } else if (count <= 32) {
    std::memset(out, value, 32);
  } else if (count <= 64) {
    std::memset(out, value, 64);
  } else {
    std::memset(out, value, kLongestRun);
  }
}

}  // namespace

size_t DecodePackBits(const uint8_t* source, size_t length, uint8_t* destination, size_t capacity) {
  const uint8_t* in = source;
  const uint8_t* const inEnd = source + length;
  uint8_t* out = destination;
  uint8_t* const outEnd = destination + capacity;

  // While a longest run fits the line, runs are copied or set in fixed-size blocks (a few vector
  // moves, no length-dependent call); the bytes past the run's end are overwritten by the next
  // run or lie beyond what is returned as written. A literal run reads a whole block only when
  // the entry holds 128 bytes more.
  while (in < inEnd && static_cast<size_t>(outEnd - out) >= kLongestRun) {
    const int control = static_cast<int8_t>(*in++);
    const size_t available = static_cast<size_t>(inEnd - in);
    if (control >= 0) {
      size_t count = static_cast<size_t>(control) + 1;
      if (available >= kLongestRun) {
        CopyRun(out, in, count);
      } else {
        if (count > available) count = available;
        std::memcpy(out, in, count);
      }
      out += count;
      in += count;
    } else if (control != -128) {
      if (available == 0) return static_cast<size_t>(out - destination);
      const size_t count = static_cast<size_t>(1 - control);
      FillRun(out, *in++, count);
      out += count;
    }
  }

  // Near either end: exact lengths, cut at the end of the entry or of the line.
  while (in < inEnd && out < outEnd) {
    const int control = static_cast<int8_t>(*in++);
    if (control >= 0) {
      size_t count = static_cast<size_t>(control) + 1;
      const size_t available = static_cast<size_t>(inEnd - in);
      if (count > available) count = available;
      const size_t room = static_cast<size_t>(outEnd - out);
      std::memcpy(out, in, count < room ? count : room);
      out += count < room ? count : room;
      in += count;
    } else if (control != -128) {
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
