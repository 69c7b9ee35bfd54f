// Reply messages of the printer: words 0 (what is answered), 1 (status, 1 = accepted), 2 (job
// state) and whatever the command adds, at least 16 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "vprinter/frame_codec.h"

namespace velmora::vprinter {

constexpr uint16_t kStatusAccepted = 1;
constexpr uint16_t kStatusRefused = 2;
constexpr size_t kMinReplyBytes = 16;

// A reply of max(`bytes`, 16) bytes whose first words are `words`.
inline std::vector<uint8_t> ReplyMessage(std::initializer_list<uint16_t> words,
                                         size_t bytes = kMinReplyBytes) {
  std::vector<uint8_t> reply(std::max(bytes, std::max(kMinReplyBytes, words.size() * 2)), 0);
  size_t at = 0;
  for (uint16_t w : words) {
    PutU16(reply.data() + at, w);
    at += 2;
  }
  return reply;
}

}  // namespace velmora::vprinter
