// Takes a waveform table in the 60-byte blocks of the waveform command and keeps the last one
// that arrived whole with a right checksum.
//
// First block: byte 0 = 0, byte 1 = data bytes in it (min(total, 52)), bytes 2..3 = 3 and 1,
// bytes 4..5 the table's total bytes, 6..7 the sum of its words, data from byte 8. Following
// blocks: byte 0 = block number (1, 2, ...) with 0x80 on the last, byte 1 = data bytes in it
// (min(remaining, 58)), data from byte 2.
//
// Not thread-safe: the virtual printer calls it under its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vprinter/protocol_violation.h"

namespace velmora::vprinter {

constexpr size_t kWaveBlockBytes = 60;
constexpr size_t kWaveMaxWords = 1024;

// Status word of the waveform status reply.
constexpr uint16_t kWaveRejected = 0;
constexpr uint16_t kWaveTaken = 1;
constexpr uint16_t kWaveBusy = 2;

class WaveReceiver {
 public:
  // Takes one block. False when it is refused (malformed or out of order; the host sends it
  // again); the fault goes to `violations`.
  bool TakeBlock(const uint8_t* block, std::vector<Violation>& violations);

  // kWaveTaken after a whole table with a right sum, kWaveRejected after a wrong sum or before
  // any table, kWaveBusy while a table is half received.
  uint16_t Status() const { return status_; }

  // The last table taken (words), empty when none.
  const std::vector<uint16_t>& Table() const { return table_; }
  uint16_t TableSum() const { return tableSum_; }
  // Blocks taken in the current or last upload.
  uint32_t BlocksTaken() const { return blocks_; }

 private:
  bool receiving_ = false;
  uint16_t status_ = kWaveRejected;
  uint16_t totalBytes_ = 0;
  uint16_t sum_ = 0;
  uint8_t nextBlock_ = 0;
  uint32_t blocks_ = 0;
  std::vector<uint8_t> bytes_;
  std::vector<uint16_t> table_;
  uint16_t tableSum_ = 0;
};

}  // namespace velmora::vprinter
