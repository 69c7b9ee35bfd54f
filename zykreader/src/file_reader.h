// The read function of readings started with InitFromFile.
#pragma once

#include "zykreader.h"

namespace velmora::zyk {

// Reads once from the FILE* `userValue`: up to `capacity` bytes into `buffer`, their number into
// `*bytesRead`. Returns 0 on a read error or when fewer than `minimum` bytes came.
int32_t ZYK_API GetZykDataFromFile(void* userValue, uint8_t* buffer, int32_t capacity,
                                   int32_t minimum, int32_t* reserved, int32_t* bytesRead);

}  // namespace velmora::zyk
