// Writes the seed corpus of the wave_file fuzz target: valid waveform files of several sizes for
// each way the printer answers, and files of a wrong size or word sum.
// Usage: wave_file_make_corpus <folder>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/word_sum.h"
#include "support/corpus_writer.h"

using namespace velmora::fuzz_corpus;

namespace {

using namespace velmora;

// N, the word sum and N words; the last byte (which picks the printer's answers) is set to
// `printer` in its low two bits.
std::vector<uint8_t> WaveFile(uint16_t words, uint8_t printer, int sumDelta = 0) {
  std::vector<uint8_t> file(4 + 2u * words);
  for (size_t i = 4; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 29 + 3);
  if (words > 0) file.back() = static_cast<uint8_t>((file.back() & ~3u) | printer);
  PutU16(file.data(), words);
  PutU16(file.data() + 2, static_cast<uint16_t>(WordSum(file.data() + 4, words) + sumDelta));
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  gFolder = argv[1];

  const char* printers[4] = {"taken", "busy-then-taken", "rejected", "refused-busy"};
  for (uint8_t p = 0; p < 4; ++p) {
    for (uint16_t words : {1, 26, 55, 300}) {
      Save(std::string("wave-") + std::to_string(words) + "-" + printers[p] + ".dat",
           WaveFile(words, p));
    }
  }
  Save("wave-1024-taken.dat", WaveFile(1024, 0));
  Save("wave-0-words.dat", WaveFile(0, 0));
  Save("bad-checksum.dat", WaveFile(40, 0, 1));
  std::vector<uint8_t> file = WaveFile(40, 0);
  file.push_back(0);
  Save("one-byte-more.dat", file);
  file = WaveFile(40, 0);
  file.pop_back();
  Save("one-byte-less.dat", file);
  file = WaveFile(1025, 0);
  Save("too-many-words.dat", file);
  Save("head-only-cut.dat", {3, 0});
  Save("empty.dat", {});

  std::printf("wrote %d files\n", gWritten);
  return 0;
}
