// The program's one scramble key, shared by the log's parameter dump and the .TXT parameter files.
#pragma once

#include <cstdint>

namespace velmora {

// Byte i of a scrambled block is XORed with key byte (i + seed) mod 255.
extern const uint8_t kScrambleKey[255];

}  // namespace velmora
