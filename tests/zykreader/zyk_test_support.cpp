/*
 * Feeds the reader tests with input and collects what the reader gives back. Input comes either
 * from a temporary file that lives as long as its object or from a memory source that plays the
 * host's read callback and logs each request. FetchAll then pulls a whole page through
 * GetImageByLine, so a reading must be open before it is called.
 */
#include "zykreader/zyk_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace velmora::zyk::test {

TempFile::TempFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr ? dir : "/tmp") + "/zykreader-XXXXXX";
  // mkstemp replaces the X's in place, so it needs a writable, null-terminated copy of the
  // pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  path_ = name.data();
}

// The delegated constructor has finished by the time Write runs, so if Write throws, the
// destructor still removes the file.
TempFile::TempFile(const std::vector<uint8_t>& bytes) : TempFile() {
  Write(bytes);
}

TempFile::~TempFile() {
  std::remove(path_.c_str());
}

void TempFile::Write(const std::vector<uint8_t>& bytes) const {
  if (!SaveBytes(path_, bytes)) throw std::runtime_error("cannot write " + path_);
}

int32_t ZYK_API MemorySource::Read(void* userValue, uint8_t* buffer, int32_t capacity,
                                   int32_t minimum, int32_t* /*reserved*/, int32_t* bytesRead) {
  auto* source = static_cast<MemorySource*>(userValue);
  source->calls.push_back({capacity, minimum});
  const size_t left = source->bytes.size() - source->position;
  // Small pieces, but never fewer than the reader needs (when there are enough).
  const size_t piece = std::max(source->chunk, static_cast<size_t>(minimum < 0 ? 0 : minimum));
  // With chunk 10, minimum 32, capacity 100 and 20 bytes left, piece is 32 and n is 20; the call
  // then returns 0 because the minimum was not met.
  const size_t n = std::min({left, static_cast<size_t>(capacity), piece});
  if (n > 0) std::memcpy(buffer, source->bytes.data() + source->position, n);
  source->position += n;
  *bytesRead = static_cast<int32_t>(n) + source->overreport;
  return static_cast<int32_t>(n) >= minimum ? 1 : 0;
}

void WriteHeader(ZykWriter& writer, uint32_t width, uint32_t height, uint8_t colours,
                 uint8_t depth) {
  writer.Resolution(720, 360);
  writer.ImageSize(width, height);
  writer.Colours(colours);
  writer.Depth(depth);
  writer.BeginPage();
}

std::vector<uint8_t> MarkedRow(uint32_t line, uint32_t plane, size_t bytes) {
  std::vector<uint8_t> row(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    row[i] = static_cast<uint8_t>(line * 7 + plane * 61 + i * 13 + (line >> 8) + 1);
  }
  return row;
}

bool FetchAll(int32_t planes, int32_t lines, int32_t lineBytes, std::vector<uint8_t>& out) {
  out.assign(static_cast<size_t>(planes) * lines * lineBytes, 0);
  for (int32_t line = 0; line < lines; ++line) {
    for (int32_t plane = 0; plane < planes; ++plane) {
      uint8_t* row = out.data() + (static_cast<size_t>(plane) * lines + line) * lineBytes;
      if (!GetImageByLine(row, plane, line, lineBytes)) return false;
    }
  }
  return true;
}

}  // namespace velmora::zyk::test
