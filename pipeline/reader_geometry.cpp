// Line length and job totals shared by the readers and the vent-hole translation.
#include "pipeline/rip_readers.h"

namespace velmora {

namespace {

uint32_t Saturate32(uint64_t v) {
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

}  // namespace

// For 130 bits Parvex gives 20 bytes and Wasatch 24; the other formats ignore lineBits and return
// the header's value unchecked.
uint64_t StoredLineBytes(uint8_t lineFormat, uint64_t lineBits, uint32_t fileRowBytes) {
  switch (lineFormat) {
    case kLineFormatParvex:
      return (lineBits + 31) / 32 * 4;
    case kLineFormatWasatch:
      return (lineBits + 63) / 64 * 8;
    default:
      return fileRowBytes;
  }
}

void SetJobTotals(PrintJob& job) {
  uint64_t total = 0;
  if (job.copies > 0) {
    total = static_cast<uint64_t>(job.copies) * job.imageLines;
  } else {
    total = static_cast<uint64_t>(job.yResolution) * job.lengthMm * 10 / 254;
  }
  job.totalLines = Saturate32(total);
  // Worked back from the line total, truncating again: 1000 mm at 600 lines per inch is 23622
  // lines, which comes back as 999 mm.
  const uint64_t perMm10 = static_cast<uint64_t>(job.yResolution) * 10;
  job.printLengthMm =
      perMm10 ? Saturate32(static_cast<uint64_t>(job.totalLines) * 254 / perMm10) : 0;
}

}  // namespace velmora
