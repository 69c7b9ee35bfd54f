// Writing Zyk raster files: the byte stream of escape records that the zykreader library reads.
//
// Two levels:
//  - ZykWriter appends single records, exactly as asked: header records, begin/end page, line
//    records with raw or PackBits entries, empty lines and runs of them, control records in each
//    head form, and raw bytes. Tests use it to build valid and broken files alike.
//  - EncodeZyk turns a whole image (ZykImage: planes of packed lines) into a valid file, choosing
//    per line between empty-line records, raw and PackBits entries.
//
// Format summary (all numbers little-endian):
//  - Control record: 1B 53 L ..., n = L & 0x3F, h = L >> 6.
//      n < 62: opcode, then n + h payload bytes.
//      n = 62: length byte b, opcode, then h + b + 62 payload bytes.
//      n = 63: u32 N, opcode, then N + h + 63 payload bytes.
//    Opcodes: 1 resolution (u16 x, u16 y), 2 image size (u16 w, u16 h or u32 w, u32 h),
//    3 colour planes (1 byte), 4 depth code (1 byte: 1, 2 one bit per pixel; 3, 4 two bits),
//    0x40 begin page, 0x41 end page.
//  - Line record: 1B 54 x. x = 0: one blank line; x = 0x80: u16 n blank lines; otherwise
//    k = x & 0x7F entries (planes 0 .. k-1), each u16 length + bytes, PackBits when x & 0x80.
//    A plane line fills its row from the first byte; the rest of the row and planes >= k are
//    blank.
//
// Nothing here is thread-safe; use one writer per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::zyk {

// PackBits (as in TIFF): appends the encoding of `data` to `out`. Repeats of three or more equal
// bytes become runs, everything else literal runs of up to 128 bytes.
void AppendPackBits(std::vector<uint8_t>& out, std::span<const uint8_t> data);
std::vector<uint8_t> EncodePackBits(std::span<const uint8_t> data);

// Bytes of one 1-bit plane line of `widthPixels`: rounded up to whole 32-bit words.
uint32_t ZykLineBytes(uint32_t widthPixels);
// Bytes of one output plane line for a depth code (twice ZykLineBytes for codes 3 and above).
uint32_t ZykOutLineBytes(uint32_t widthPixels, uint8_t depthCode);

enum class LineEncoding : uint8_t {
  kRaw,       // entries are the plane bytes as they are
  kPackBits,  // entries are PackBits-encoded
  kSmallest,  // whichever of the two gives the shorter record
};

// Largest entry a line record can carry (its length is a u16).
constexpr size_t kMaxEntryBytes = 0xFFFF;

class ZykWriter {
 public:
  // Header records, short form.
  void Resolution(uint16_t x, uint16_t y);
  // The 4-byte form when both fit 16 bits, else the 8-byte form.
  void ImageSize(uint32_t width, uint32_t height);
  // Always the 8-byte form.
  void ImageSizeWide(uint32_t width, uint32_t height);
  void Colours(uint8_t colourByte);
  void Depth(uint8_t depthCode);
  void BeginPage();
  void EndPage();

  // A control record in the smallest form that holds `payload`: short (up to 64 bytes), n = 62
  // (62 .. 320 bytes) or n = 63 (63 bytes and more).
  void Control(uint8_t opcode, std::span<const uint8_t> payload);
  // Short form with the given n (< 62) and h (< 4); `payload` must have n + h bytes.
  bool ControlShort(uint8_t opcode, uint8_t n, uint8_t h, std::span<const uint8_t> payload);
  // n = 62 form with length byte `b`; `payload` must have h + b + 62 bytes.
  bool ControlByteLength(uint8_t opcode, uint8_t b, uint8_t h, std::span<const uint8_t> payload);
  // n = 63 form with the 32-bit number `word`; `payload` must have word + h + 63 bytes.
  bool ControlWordLength(uint8_t opcode, uint32_t word, uint8_t h,
                         std::span<const uint8_t> payload);

  // Line records.
  void EmptyLine();
  // Runs of blank lines (1B 54 80 n), split at 65535; nothing for 0.
  void EmptyLines(uint32_t count);
  // One blank-line-run record with exactly `count`, 0 included.
  void EmptyLineRun(uint16_t count);
  // One line: plane i of the record is planes[i]. False (nothing written) when there are no
  // planes, more than 127, or an entry would exceed kMaxEntryBytes.
  bool Line(std::span<const std::span<const uint8_t>> planes, LineEncoding encoding);
  // A line record whose entries are `entries` byte for byte, flagged as PackBits or raw.
  bool LineEntries(bool packBits, std::span<const std::span<const uint8_t>> entries);

  // Anything else, byte for byte (broken files, garbage, cut records).
  void Bytes(std::span<const uint8_t> bytes);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }
  size_t size() const { return bytes_.size(); }

 private:
  void U16(uint16_t value);
  void U32(uint32_t value);
  std::vector<uint8_t> bytes_;
};

// A whole page: `planes` planes of `heightLines` lines of ZykOutLineBytes(width, depth) bytes,
// stored plane after plane.
struct ZykImage {
  uint16_t xResolution = 720;
  uint16_t yResolution = 720;
  uint32_t widthPixels = 0;
  uint32_t heightLines = 0;
  uint8_t planes = 4;
  uint8_t depthCode = 1;
  std::vector<uint8_t> pixels;

  uint32_t LineBytes() const { return ZykOutLineBytes(widthPixels, depthCode); }
  // Sizes `pixels` for the geometry, all blank.
  void Allocate();
  uint8_t* Line(uint32_t plane, uint32_t line);
  const uint8_t* Line(uint32_t plane, uint32_t line) const;
};

struct ZykWriteOptions {
  LineEncoding encoding = LineEncoding::kSmallest;
  // Blank lines become empty-line records (runs when several follow each other).
  bool emptyLineRecords = true;
  // Blank planes at the end of a line, and zero bytes at the end of a plane line, are left out.
  bool trimBlank = true;
  // Write an end-page record after the lines.
  bool endPage = true;
};

// Encodes `image` as a complete file: resolution, size, colours, depth, begin page, the lines,
// end page. False when the pixels do not match the geometry or a line cannot be stored (an
// entry above kMaxEntryBytes).
bool EncodeZyk(const ZykImage& image, const ZykWriteOptions& options, std::vector<uint8_t>& out);

// Writes `bytes` to `path`. False on any I/O error.
bool SaveBytes(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace velmora::zyk
