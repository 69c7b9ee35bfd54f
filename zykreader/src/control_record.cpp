/*
 * Works out a record's form, opcode and sizes from its first bytes without touching the payload.
 * The caller reads more and scans again from the start while bytes are missing.
 */
#include "control_record.h"

#include "byte_order.h"

namespace velmora::zyk {

HeadScan ScanControlHead(const uint8_t* data, size_t available, ControlHead& head,
                         size_t& missing) {
  constexpr size_t kShortHead = 4;
  if (available < kShortHead) {
    // The form is unknown before byte 2, so a long head can ask twice: first up to 4 bytes, then
    // up to 5 or 8.
    missing = kShortHead - available;
    return HeadScan::kNeedMore;
  }
  if (data[0] != kEscape || data[1] != kControlMark) return HeadScan::kNotControl;

  const uint32_t n = data[2] & 0x3Fu;
  const uint32_t h = data[2] >> 6;
  if (n < 62) {
    head.form = HeadForm::kShort;
    head.opcode = data[3];
    head.headBytes = 4;
    // Byte 2 = 0x42 gives n = 2 and h = 1, so 3 payload bytes.
    head.payloadBytes = n + h;
    return HeadScan::kComplete;
  }
  const size_t headBytes = n == 62 ? 5 : 8;
  if (available < headBytes) {
    missing = headBytes - available;
    return HeadScan::kNeedMore;
  }
  head.headBytes = static_cast<uint32_t>(headBytes);
  if (n == 62) {
    head.form = HeadForm::kByteLength;
    head.opcode = data[4];
    head.payloadBytes = uint64_t{h} + data[3] + 62;
  } else {
    head.form = HeadForm::kWordLength;
    head.opcode = data[7];
    // Summed in 64 bits, as N near 2^32 would wrap.
    head.payloadBytes = uint64_t{ReadU32(data + 3)} + h + 63;
  }
  return HeadScan::kComplete;
}

// With no bytes available the answer is true.
bool MayBeBareEndPage(const uint8_t* data, size_t available) {
  static constexpr uint8_t kBareEndPage[4] = {kEscape, kControlMark, 0x00, kOpEndPage};
  for (size_t i = 0; i < available && i < 4; ++i) {
    if (data[i] != kBareEndPage[i]) return false;
  }
  return true;
}

}  // namespace velmora::zyk
