// Recognises the head of an ESC S control record.
//
// Head forms (L = byte 2, n = its low 6 bits, h = its high 2 bits):
//   n < 62:  opcode at byte 3, payload of n + h bytes from byte 4.
//   n = 62:  length byte b at byte 3, opcode at byte 4, payload of h + b + 62 bytes from byte 5.
//   n = 63:  little-endian u32 N at bytes 3..6, opcode at byte 7, payload of N + h + 63 bytes
//            from byte 8. Nothing the reader uses comes in this form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::zyk {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kControlMark = 0x53;  // 'S'
constexpr uint8_t kLineMark = 0x54;     // 'T'

constexpr uint8_t kOpResolution = 1;
constexpr uint8_t kOpImageSize = 2;
constexpr uint8_t kOpColours = 3;
constexpr uint8_t kOpDepth = 4;
constexpr uint8_t kOpBeginPage = 0x40;
constexpr uint8_t kOpEndPage = 0x41;

enum class HeadForm : uint8_t { kShort, kByteLength, kWordLength };

struct ControlHead {
  HeadForm form = HeadForm::kShort;
  uint8_t opcode = 0;
  uint32_t headBytes = 0;     // bytes before the payload
  uint64_t payloadBytes = 0;  // bytes of the payload
};

enum class HeadScan : uint8_t {
  kComplete,    // `head` is filled; the payload may still be incomplete
  kNeedMore,    // `missing` bytes lack to complete the head
  kNotControl,  // the bytes do not start an ESC S record
};

// Looks at the `available` bytes at `data`. Never reads beyond them.
HeadScan ScanControlHead(const uint8_t* data, size_t available, ControlHead& head, size_t& missing);

// True when the bytes at `data` are, or may still become, the end-page record without payload
// (1B 53 00 41); `available` may be below 4.
bool MayBeBareEndPage(const uint8_t* data, size_t available);

}  // namespace velmora::zyk
