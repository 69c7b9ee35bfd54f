// A bounded view of one reply message from the printer.
//
// Replies are outside input: the length the transport reports may exceed the buffer, and a
// reply may be shorter than the fields a handler wants. The view clamps the length to the buffer
// and answers every field read against it, so no handler reads beyond the reply it was given.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/byte_order.h"

namespace velmora {

class ReplyView {
 public:
  // `reported` is the length the transport gave; `capacity` the size of the buffer at `data`.
  ReplyView(const uint8_t* data, size_t reported, size_t capacity)
      : data_(data), length_(std::min(reported, capacity)) {}

  size_t Length() const { return length_; }
  const uint8_t* Data() const { return data_; }

  // True when bytes [offset, offset + count) lie inside the reply.
  bool Has(size_t offset, size_t count) const {
    return offset <= length_ && count <= length_ - offset;
  }
  bool HasWord(size_t index) const { return Has(2 * index, 2); }

  // Fields outside the reply read as 0; callers that must tell "absent" from 0 ask Has first.
  uint16_t Word(size_t index) const { return HasWord(index) ? GetU16(data_ + 2 * index) : 0; }
  uint32_t U32At(size_t offset) const { return Has(offset, 4) ? GetU32(data_ + offset) : 0; }
  uint8_t ByteAt(size_t offset) const { return Has(offset, 1) ? data_[offset] : 0; }

  // Copies `count` bytes from `offset` to `dst` when all of them lie inside; false otherwise.
  bool CopyOut(size_t offset, uint8_t* dst, size_t count) const {
    if (!Has(offset, count)) return false;
    std::copy_n(data_ + offset, count, dst);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t length_;
};

}  // namespace velmora
