/*
 * Rebuilds a table from consecutive blocks, one call per block. A first block announces size and
 * sum and restarts the byte buffer; later ones must carry the number and length worked out from
 * the bytes still owed. Once the buffer reaches the announced size, the words are summed, and only
 * a matching sum replaces the stored table.
 */
#include "vprinter/wave_receiver.h"

#include <algorithm>
#include <string>

#include "base/byte_order.h"
#include "base/word_sum.h"

namespace velmora::vprinter {

bool WaveReceiver::TakeBlock(const uint8_t* block, std::vector<Violation>& violations) {
  // Each refusal happens before any member changes, so a resent block finds the upload where it
  // stood.
  auto refuse = [&](const char* kind, std::string detail) {
    violations.push_back({kind, std::move(detail)});
    return false;
  };
  const bool first = block[0] == 0 && block[2] == 3 && block[3] == 1;
  if (first) {
    const uint16_t total = GetU16(block + 4);
    if (total == 0 || total % 2 != 0 || total > 2 * kWaveMaxWords) {
      return refuse("wave-size", "a table of " + std::to_string(total) + " bytes");
    }
    const size_t n = std::min<size_t>(total, 52);
    if (block[1] != n) {
      return refuse("wave-block-length", "first block says " + std::to_string(block[1]) +
                                             " bytes, " + std::to_string(n) + " expected");
    }
    // A restart is recorded yet still taken: the partial bytes are replaced, the last good table
    // stays.
    if (receiving_)
      violations.push_back({"wave-restarted", "a new table began before the last one ended"});
    receiving_ = true;
    status_ = kWaveBusy;
    totalBytes_ = total;
    sum_ = GetU16(block + 6);
    nextBlock_ = 1;
    blocks_ = 1;
    bytes_.assign(block + 8, block + 8 + n);
  } else {
    if (!receiving_)
      return refuse("wave-block-order",
                    "block " + std::to_string(block[0] & 0x7F) + " with no table begun");
    // For a 100-byte table the first block brought 52, so 48 remain: byte 0 must be 0x81 and byte
    // 1 must be 48. The largest table, 2048 bytes, ends at block 35, well within 7 bits.
    const size_t remaining = totalBytes_ - bytes_.size();
    const size_t n = std::min<size_t>(remaining, 58);
    const bool last = remaining <= 58;
    const uint8_t expected = static_cast<uint8_t>((nextBlock_ & 0x7F) | (last ? 0x80 : 0));
    if (block[0] != expected) {
      return refuse("wave-block-order", "block byte 0 is " + std::to_string(block[0]) + ", " +
                                            std::to_string(expected) + " expected");
    }
    if (block[1] != n) {
      return refuse("wave-block-length", "block " + std::to_string(nextBlock_) + " says " +
                                             std::to_string(block[1]) + " bytes, " +
                                             std::to_string(n) + " expected");
    }
    bytes_.insert(bytes_.end(), block + 2, block + 2 + n);
    ++nextBlock_;
    ++blocks_;
  }
  if (bytes_.size() == totalBytes_) {
    receiving_ = false;
    const uint16_t sum = WordSum(bytes_.data(), bytes_.size() / 2);
    // A wrong sum still returns true because the block itself was accepted; only the status and
    // the violation tell of it.
    if (sum != sum_) {
      status_ = kWaveRejected;
      violations.push_back({"wave-checksum", "the words sum to " + std::to_string(sum) +
                                                 ", the first block says " + std::to_string(sum_)});
    } else {
      status_ = kWaveTaken;
      table_.resize(bytes_.size() / 2);
      for (size_t i = 0; i < table_.size(); ++i) {
        table_[i] = GetU16(bytes_.data() + 2 * i);
      }
      tableSum_ = sum;
    }
  }
  return true;
}

}  // namespace velmora::vprinter
