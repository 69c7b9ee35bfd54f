// Writes the seed corpus of the param_tables fuzz target: valid and broken table files, data
// files and text files. Usage: param_tables_make_corpus <folder>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/scramble_key.h"
#include "base/word_sum.h"
#include "link/log.h"
#include "params/table_format.h"
#include "support/corpus_writer.h"

using namespace velmora::fuzz_corpus;

namespace {

using namespace velmora;

std::vector<uint8_t> Block(uint8_t seed) {
  std::vector<uint8_t> block(kParameterBlockBytes);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(seed + i * 13);
  return block;
}

std::vector<uint8_t> TableFile(uint32_t mask) {
  std::vector<uint8_t> file(kTableFileBytes, 0);
  PutU32(file.data(), kTableMagic);
  PutU32(file.data() + kTableMaskOffset, mask);
  for (size_t i = 0; i < kTableSlots; ++i) {
    if (!(mask & (1u << i))) continue;
    const std::vector<uint8_t> block = Block(static_cast<uint8_t>(i));
    std::copy(block.begin(), block.end(), file.begin() + static_cast<long>(TableOffset(i)));
  }
  PutU32(file.data() + kTableChecksumOffset, TableChecksum(file.data(), file.size()));
  return file;
}

// The text of a text file: marker, start index, checksum (high byte first) and the scrambled
// block, as hexadecimal digits in lines of `perLine` bytes.
std::string TextFile(uint8_t start, int checksumDelta = 0, size_t blockBytes = kParameterBlockBytes,
                     size_t perLine = 16, const char* head = "Printer settings\r\n") {
  // Bytes beyond the block (a text file longer than a block) are zeros.
  std::vector<uint8_t> block = Block(start);
  if (block.size() < blockBytes) block.resize(blockBytes, 0);
  const uint16_t sum =
      static_cast<uint16_t>(WordSum(block.data(), kParameterBlockBytes / 2) + checksumDelta);
  std::vector<uint8_t> bytes = {start, static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)};
  for (size_t j = 0; j < blockBytes; ++j)
    bytes.push_back(block[j] ^ kScrambleKey[(start + j) % 255]);
  std::string text = std::string(head) + std::string(kTextTableMarker) + "\r\n";
  char hex[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    text += hex;
    text += (i + 1) % perLine == 0 ? "\r\n" : " ";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  gFolder = argv[1];

  Save("table-0-and-5.lsd", TableFile(1u | 1u << 5));
  Save("table-31.lsd", TableFile(1u << 31));
  std::vector<uint8_t> table = TableFile(0);
  Save("table-none.lsd", table);
  table = TableFile(1u << 3);
  table[0] ^= 1;
  Save("table-bad-magic.lsd", table);
  table = TableFile(1u << 3);
  table[100] ^= 1;
  Save("table-bad-checksum.lsd", table);
  table = TableFile(1u << 3);
  table.pop_back();
  Save("table-short.lsd", table);

  Save("data-block.dat", Block(7));
  std::vector<uint8_t> data = Block(9);
  data.pop_back();
  Save("data-short.dat", data);

  SaveText("text-block.txt", TextFile(0));
  SaveText("text-start-200.txt", TextFile(200, 0, kParameterBlockBytes, 32));
  SaveText("text-bad-checksum.txt", TextFile(17, 1));
  SaveText("text-short.txt", TextFile(3, 0, kParameterBlockBytes - 1));
  SaveText("text-long.txt", TextFile(254, 0, kParameterBlockBytes + 40, 64));
  SaveText("text-no-marker.txt", std::string("Printer settings\r\n00 11 22 33\r\n"));
  SaveText("text-lower-case-junk.txt", std::string("@Printer info@ 0g1;2z3x4 5-6 7\n"));
  SaveText("text-odd-digits.txt", std::string("@Printer info@ABC"));
  // The marker behind the part of a text file that is read.
  SaveText("text-marker-late.txt",
           TextFile(1, 0, kParameterBlockBytes, 16, std::string(1000, ' ').c_str()));
  Save("empty.bin", std::vector<uint8_t>());

  std::printf("wrote %d files\n", gWritten);
  return 0;
}
