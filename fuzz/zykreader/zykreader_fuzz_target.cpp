// The zykreader fuzz target: reads each input as a Zyk file twice, once in large reads and once
// in small pieces, fetches every plane of every line (up to a bound) and aborts when a line
// fetched in both readings differs.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/fuzz_input.h"
#include "zykreader.h"

namespace {

// Keeps one input's work small: lines fetched and bytes copied per reading.
constexpr int32_t kMaxLines = 1000;
constexpr size_t kMaxCopiedBytes = 2u << 20;

// FNV-1a of a fetched line; 0 stands for a failed fetch.
uint64_t LineHash(const uint8_t* bytes, size_t length) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash | 1;
}

struct Source {
  const uint8_t* data;
  size_t size;
  size_t position;
  size_t chunk;
};

int32_t ZYK_API ReadPiece(void* userValue, uint8_t* buffer, int32_t capacity, int32_t minimum,
                          int32_t* /*reserved*/, int32_t* bytesRead) {
  auto* source = static_cast<Source*>(userValue);
  if (capacity < 0 || minimum > capacity) std::abort();  // the library broke the contract
  const size_t left = source->size - source->position;
  size_t n = std::max(source->chunk, static_cast<size_t>(minimum < 0 ? 0 : minimum));
  n = std::min({n, left, static_cast<size_t>(capacity)});
  if (n > 0) std::memcpy(buffer, source->data + source->position, n);
  source->position += n;
  *bytesRead = static_cast<int32_t>(n);
  return static_cast<int32_t>(n) >= minimum ? 1 : 0;
}

// What one reading produced: per fetched (plane, line) the hash of its bytes, 0 when the fetch
// failed.
struct Reading {
  bool started = false;
  int32_t lineBits = 0;
  int32_t lines = 0;
  int32_t bitsPerPixel = 0;
  int32_t planes = 0;
  std::vector<uint64_t> rows;
};

Reading Read(const uint8_t* data, size_t size, size_t chunk) {
  Reading reading;
  Source source{data, size, 0, chunk};
  // A new start restarts the reading and keeps its buffers, so inputs run without allocating
  // them afresh; Uninit runs for some inputs only.
  reading.started = Init(&ReadPiece, &source) != 0;
  if (!reading.started) return reading;
  if (!GetInfo(&reading.lineBits, &reading.lines, &reading.bitsPerPixel)) std::abort();
  int32_t x = 0;
  int32_t y = 0;
  GetResolution(&x, &y);
  reading.planes = GetJobColors();
  if (reading.planes < 0 || reading.planes > 6 || reading.lineBits < 0 || reading.lines < 0) {
    std::abort();
  }
  const int32_t lineBytes = reading.lineBits / 8;
  std::vector<uint8_t> row(static_cast<size_t>(lineBytes) + 16);
  const int32_t lines = std::min(reading.lines, kMaxLines);
  size_t copied = 0;
  for (int32_t line = 0; line < lines && copied < kMaxCopiedBytes; ++line) {
    for (int32_t plane = 0; plane < reading.planes; ++plane) {
      // A known fill: guard bytes behind the line show any write past it, and a fetch that
      // leaves part of the line unwritten shows in the comparison.
      std::fill(row.begin(), row.end(), 0xA5);
      const bool ok = GetImageByLine(row.data(), plane, line, static_cast<int32_t>(row.size()));
      for (size_t i = static_cast<size_t>(lineBytes); i < row.size(); ++i) {
        if (row[i] != 0xA5) std::abort();
      }
      reading.rows.push_back(ok ? LineHash(row.data(), static_cast<size_t>(lineBytes)) : 0);
      copied += static_cast<size_t>(lineBytes);
    }
  }
  // Arguments outside their ranges are refused.
  if (GetImageByLine(row.data(), reading.planes, 0, static_cast<int32_t>(row.size())) ||
      GetImageByLine(row.data(), 0, reading.lines, static_cast<int32_t>(row.size())) ||
      (lineBytes > 0 && GetImageByLine(row.data(), 0, 0, lineBytes - 1))) {
    std::abort();
  }
  return reading;
}

}  // namespace

int RunFuzzInput(const uint8_t* data, size_t size) {
  const Reading whole = Read(data, size, 128 * 1024);
  const Reading pieces = Read(data, size, 1 + size % 7);
  if (size % 8 == 0) Uninit();
  if (whole.started && pieces.started) {
    if (whole.lineBits != pieces.lineBits || whole.lines != pieces.lines ||
        whole.planes != pieces.planes || whole.bitsPerPixel != pieces.bitsPerPixel) {
      std::abort();
    }
    const size_t both = std::min(whole.rows.size(), pieces.rows.size());
    for (size_t i = 0; i < both; ++i) {
      if (whole.rows[i] != 0 && pieces.rows[i] != 0 && whole.rows[i] != pieces.rows[i]) {
        std::abort();
      }
    }
  }
  return 0;
}
