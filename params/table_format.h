// The formats of the parameter table files, without any file or user interaction:
//
//   table file (*.lsd), 8076 bytes little-endian: magic 0x20170323, table mask (bit i = table i
//     present), 32 parameter blocks of 252 bytes, and a checksum of the words before it;
//   data file (*.DAT): one raw parameter block at its start;
//   text file (*.TXT): behind the marker "@Printer info@", hexadecimal digits giving the scramble
//     start index, a 16-bit checksum (high byte first) and the scrambled block.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "params/printer_parameters.h"

namespace velmora {

constexpr size_t kTableFileBytes = 8076;
constexpr uint32_t kTableMagic = 0x20170323;
constexpr size_t kTableSlots = 32;
constexpr size_t kTableMaskOffset = 4;
constexpr size_t kTableFirstBlockOffset = 8;
constexpr size_t kTableChecksumOffset = 8072;

constexpr std::string_view kTextTableMarker = "@Printer info@";
// Start index, two checksum bytes and the block.
constexpr size_t kTextTableBytes = 3 + kParameterBlockBytes;

// The sum, modulo 2^32, of the first length / 4 - 1 little-endian u32 words of `buffer` (all
// words but the last); 0 when the buffer holds fewer than two words.
uint32_t TableChecksum(const uint8_t* buffer, size_t length);

// Offset of table `index` in a table file.
constexpr size_t TableOffset(size_t index) {
  return kTableFirstBlockOffset + kParameterBlockBytes * index;
}

// The default table file name "M%05d_ParametreList.lsd" of a main board serial.
std::string TableFileName(uint16_t serial);

// "(0),(1),(5)": the present tables of a mask in ascending order.
std::string PresentTableList(uint32_t mask);

// What an import does with a chosen file, decided by the text from the first '.' of its file
// name to the end, compared in upper case: exactly ".TXT" text file, exactly ".DAT" data file,
// anything else (also no '.') table file. Folder names do not count.
enum class TableFileKind { Table, Data, Text };
TableFileKind TableFileKindOf(std::string_view path);

// The path in upper case (ASCII letters only), as the import messages show it.
std::string UpperCasePath(std::string_view path);

// The bytes given by the hexadecimal digits behind the marker of a text file.
struct TextTableBytes {
  bool markerFound = false;
  size_t count = 0;                     // bytes decoded, also those beyond `bytes`
  uint8_t bytes[kTextTableBytes] = {};  // the first of them
};
TextTableBytes DecodeTextTable(std::string_view text);

// Unscrambles the block of a decoded text file into `block` and checks it against the stored
// checksum. Needs `count` >= kTextTableBytes.
bool UnscrambleTextTable(const TextTableBytes& decoded, uint8_t block[kParameterBlockBytes]);

}  // namespace velmora
