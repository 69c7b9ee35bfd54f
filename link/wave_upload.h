// Loading a waveform table file into the printer.
//
// A waveform file holds N (at most 1024) 16-bit words behind a 4-byte head (N and the word sum
// of the words). The words go to the printer in 60-byte blocks of waveform commands; then the
// printer is asked until it reports that the table was taken. Runs on the GUI thread and uses
// the device directly: never while a job's transmit thread owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/link_job.h"

namespace velmora {

constexpr uint16_t kWaveMaxWords = 1024;
constexpr size_t kWaveHeadBytes = 4;
constexpr size_t kWaveFileMaxBytes = kWaveHeadBytes + 2 * kWaveMaxWords;
constexpr size_t kWaveBlockBytes = 60;
constexpr size_t kWaveFirstBlockData = 52;
constexpr size_t kWaveNextBlockData = 58;
// A block the printer refuses is sent again every 20 ms, at most this many times.
constexpr int kWaveBlockRepeats = 50;
// Status queries after the first one while the printer reports busy.
constexpr int kWaveStatusRepeats = 11;

enum class WaveResult {
  NotOpened,      // the file does not open: nothing happens
  SizeError,      // box "Error", nothing sent
  ChecksumError,  // box "Error", nothing sent
  LinkFailed,     // "Wave link fail!" logged
  Rejected,       // the printer rejected the table ("Wave table Update fail!")
  Busy,           // the printer stayed busy through every status query
  Taken,          // "Wave(%X-%d) Update OK!" and the box "Tip"
};

// Checks the waveform file at `path` (size, word sum) and uploads it. GUI thread.
WaveResult LoadWaveFile(LinkJob& job, const std::string& path);

// Sends `count` words (little-endian bytes at `words`, 2 x count bytes, count at most 1024) and
// waits for the printer's verdict. GUI thread.
WaveResult UploadWave(LinkJob& job, const uint8_t* words, uint16_t count);

}  // namespace velmora
