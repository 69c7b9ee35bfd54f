/*
 * Passes one fread on the caller's FILE* to the reading; a short read succeeds as long as it
 * delivers `minimum` bytes.
 */
#include "file_reader.h"

#include <cstdio>

namespace velmora::zyk {

int32_t ZYK_API GetZykDataFromFile(void* userValue, uint8_t* buffer, int32_t capacity,
                                   int32_t minimum, int32_t* /*reserved*/, int32_t* bytesRead) {
  auto* file = static_cast<std::FILE*>(userValue);
  if (file == nullptr || buffer == nullptr || bytesRead == nullptr || capacity < 0) return 0;
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(capacity), file);
  *bytesRead = static_cast<int32_t>(got);
  if (std::ferror(file)) return 0;
  // With a minimum of 0 or less, end of file returns 1 with `*bytesRead` 0.
  return got >= static_cast<size_t>(minimum < 0 ? 0 : minimum) ? 1 : 0;
}

}  // namespace velmora::zyk
