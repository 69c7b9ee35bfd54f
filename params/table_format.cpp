/*
 * Holds the format rules that need no printer, window or file access: checksum, file names,
 * extension lookup and text decoding. A text table goes through DecodeTextTable first and then
 * UnscrambleTextTable, which relies on the byte count reported by the former.
 */
#include "params/table_format.h"

#include <cstdio>

#include "base/byte_order.h"
#include "base/scramble_key.h"
#include "base/word_sum.h"

namespace velmora {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Adds the 32-bit words modulo 2^32 and leaves out the last whole word: 16 bytes give the sum of
// words 0 to 2.
uint32_t TableChecksum(const uint8_t* buffer, size_t length) {
  const size_t words = length / 4;
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < words; ++i) sum += GetU32(buffer + 4 * i);
  return sum;
}

std::string TableFileName(uint16_t serial) {
  char name[40];
  std::snprintf(name, sizeof name, "M%05d_ParametreList.lsd", static_cast<int>(serial));
  return name;
}

// A mask of 0x5 gives "(0),(2)"; an empty mask gives an empty string.
std::string PresentTableList(uint32_t mask) {
  std::string list;
  for (size_t i = 0; i < kTableSlots; ++i) {
    if (!(mask & (1u << i))) continue;
    if (!list.empty()) list += ',';
    list += '(' + std::to_string(i) + ')';
  }
  return list;
}

std::string UpperCasePath(std::string_view path) {
  std::string upper(path);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

TableFileKind TableFileKindOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The extension starts at the first dot, so "x.Dat" is Data but "a.b.txt" is Table.
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return TableFileKind::Table;
  const std::string kind = UpperCasePath(name.substr(dot));
  if (kind == ".TXT") return TableFileKind::Text;
  if (kind == ".DAT") return TableFileKind::Data;
  return TableFileKind::Table;
}

TextTableBytes DecodeTextTable(std::string_view text) {
  TextTableBytes out;
  const size_t marker = text.find(kTextTableMarker);
  if (marker == std::string_view::npos) return out;
  out.markerFound = true;
  int high = -1;
  for (size_t i = marker + kTextTableMarker.size(); i < text.size(); ++i) {
    const int digit = HexValue(text[i]);
    // A skipped character doesn't break a pair: "1 F" still gives 0x1F.
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
      continue;
    }
    // Counting goes on when the storage is full, so `count` can exceed the bytes kept.
    if (out.count < kTextTableBytes) out.bytes[out.count] = static_cast<uint8_t>(high << 4 | digit);
    ++out.count;
    high = -1;
  }
  return out;
}

bool UnscrambleTextTable(const TextTableBytes& decoded, uint8_t block[kParameterBlockBytes]) {
  if (decoded.count < kTextTableBytes) return false;
  const size_t start = decoded.bytes[0];
  for (size_t j = 0; j < kParameterBlockBytes; ++j) {
    // The key index wraps at 255: start 250 with j = 5 uses key byte 0.
    block[j] = decoded.bytes[3 + j] ^ kScrambleKey[(start + j) % 255];
  }
  const uint16_t stored = static_cast<uint16_t>(decoded.bytes[1] << 8 | decoded.bytes[2]);
  // The sum is taken over the unscrambled data, so `block` is already overwritten when this
  // returns false.
  return WordSum(block, kParameterBlockBytes / 2) == stored;
}

}  // namespace velmora
