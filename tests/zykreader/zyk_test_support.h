// Helpers of the zykreader tests: temporary files, an in-memory source for Init, page builders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zyk/zyk_writer.h"
#include "zykreader.h"

namespace velmora::zyk::test {

// A file in the temporary folder, removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes);
  TempFile();
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  void Write(const std::vector<uint8_t>& bytes) const;
  const std::string& path() const { return path_; }
  const char* c_str() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Bytes handed to Init's read function, `chunk` per read (more when the reader asks for a larger
// minimum); records every call.
struct MemorySource {
  std::vector<uint8_t> bytes;
  size_t position = 0;
  size_t chunk = SIZE_MAX;
  // Report this many extra bytes beyond capacity (a misbehaving host).
  int32_t overreport = 0;
  struct Call {
    int32_t capacity;
    int32_t minimum;
  };
  std::vector<Call> calls;

  static int32_t ZYK_API Read(void* userValue, uint8_t* buffer, int32_t capacity, int32_t minimum,
                              int32_t* reserved, int32_t* bytesRead);
};

// Header records for a page: resolution, size, colours, depth, then begin page.
void WriteHeader(ZykWriter& writer, uint32_t width, uint32_t height, uint8_t colours,
                 uint8_t depth);

// A line whose plane p bytes are all derived from (line, p) so every row is recognisable.
std::vector<uint8_t> MarkedRow(uint32_t line, uint32_t plane, size_t bytes);

// Every plane line of the current reading, plane-major like ZykImage::pixels; false when any
// fetch fails.
bool FetchAll(int32_t planes, int32_t lines, int32_t lineBytes, std::vector<uint8_t>& out);

}  // namespace velmora::zyk::test
