/*
 * Encodes a plane image as a Zyk byte stream and saves byte buffers to disk. EncodeZyk drives the
 * writer: it emits resolution, size, colour and depth controls, opens the page, then writes each
 * line as plane entries or counts it into a run of empty lines. The writer only appends, so the
 * order of calls is the order in the stream. Line chooses between raw and PackBits entries, and
 * the record methods that can refuse their input check it before they append anything.
 */
#include "tools/zyk/zyk_writer.h"

#include <algorithm>
#include <cstdio>

#include "base/byte_order.h"

namespace velmora::zyk {

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kControlMark = 0x53;
constexpr uint8_t kLineMark = 0x54;

// `at` must be a valid index, as the run starts at 1 without looking. It stops at 128, the longest
// run one PackBits count byte can express.
size_t RunAt(std::span<const uint8_t> data, size_t at) {
  size_t run = 1;
  while (at + run < data.size() && run < 128 && data[at + run] == data[at]) ++run;
  return run;
}

}  // namespace

// Runs of three or more become a negative count and one byte, everything else literals with their
// length minus one. A A A B C becomes FE A, then 01 B C. A pair stays literal, since coding it as
// a run could split a literal and gain nothing.
void AppendPackBits(std::vector<uint8_t>& out, std::span<const uint8_t> data) {
  size_t at = 0;
  while (at < data.size()) {
    const size_t run = RunAt(data, at);
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
      out.push_back(data[at]);
      at += run;
      continue;
    }
    // Literal bytes up to the next run of three, at most 128.
    const size_t start = at;
    while (at < data.size() && at - start < 128) {
      // This cannot stop on the first pass, because a run of three at this position was handled
      // above. So a literal holds at least one byte and its count never goes below 0.
      if (RunAt(data, at) >= 3) break;
      ++at;
    }
    out.push_back(static_cast<uint8_t>(at - start - 1));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(start),
               data.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

std::vector<uint8_t> EncodePackBits(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  // Worst case: one count byte per 128 literal bytes. A run that cuts a literal short saves at
  // least the byte that the extra count costs.
  out.reserve(data.size() + data.size() / 128 + 1);
  AppendPackBits(out, data);
  return out;
}

uint32_t ZykLineBytes(uint32_t widthPixels) {
  // Rounds up to whole 32-bit words: 100 pixels give 131 >> 3 = 16 bytes, 33 give 8. The sum is
  // 64-bit so that widths near the 32-bit limit do not wrap.
  return static_cast<uint32_t>(((uint64_t{widthPixels} + 31) >> 3) & ~uint64_t{3});
}

uint32_t ZykOutLineBytes(uint32_t widthPixels, uint8_t depthCode) {
  const uint32_t lineBytes = ZykLineBytes(widthPixels);
  // From depth code 3 a line holds two bits per pixel and doubles: 100 pixels take 32 bytes.
  return depthCode < 3 ? lineBytes : 2 * lineBytes;
}

void ZykWriter::U16(uint16_t value) {
  uint8_t b[2];
  PutU16(b, value);
  bytes_.insert(bytes_.end(), b, b + 2);
}

void ZykWriter::U32(uint32_t value) {
  uint8_t b[4];
  PutU32(b, value);
  bytes_.insert(bytes_.end(), b, b + 4);
}

void ZykWriter::Resolution(uint16_t x, uint16_t y) {
  uint8_t payload[4];
  PutU16(payload, x);
  PutU16(payload + 2, y);
  ControlShort(1, 4, 0, payload);
}

void ZykWriter::ImageSize(uint32_t width, uint32_t height) {
  // Both forms use opcode 2 and differ in payload length, 4 or 8 bytes; one side above 65535 is
  // enough to need the wide form.
  if (width > 0xFFFF || height > 0xFFFF) {
    ImageSizeWide(width, height);
    return;
  }
  uint8_t payload[4];
  PutU16(payload, static_cast<uint16_t>(width));
  PutU16(payload + 2, static_cast<uint16_t>(height));
  ControlShort(2, 4, 0, payload);
}

void ZykWriter::ImageSizeWide(uint32_t width, uint32_t height) {
  uint8_t payload[8];
  PutU32(payload, width);
  PutU32(payload + 4, height);
  ControlShort(2, 8, 0, payload);
}

void ZykWriter::Colours(uint8_t colourByte) {
  ControlShort(3, 1, 0, {&colourByte, 1});
}

void ZykWriter::Depth(uint8_t depthCode) {
  ControlShort(4, 1, 0, {&depthCode, 1});
}

void ZykWriter::BeginPage() {
  ControlShort(0x40, 0, 0, {});
}

void ZykWriter::EndPage() {
  ControlShort(0x41, 0, 0, {});
}

// Picks the shortest header form that can express the length, using `h` for the last few bytes at
// each limit. A payload of 63 goes out as n = 61 and h = 2, 320 as b = 255 and h = 3, and 321
// takes the 32-bit form with 258.
void ZykWriter::Control(uint8_t opcode, std::span<const uint8_t> payload) {
  const size_t length = payload.size();
  if (length <= 64) {
    const auto h = static_cast<uint8_t>(length > 61 ? length - 61 : 0);
    ControlShort(opcode, static_cast<uint8_t>(length - h), h, payload);
  } else if (length <= 320) {
    const auto h = static_cast<uint8_t>(length > 317 ? length - 317 : 0);
    ControlByteLength(opcode, static_cast<uint8_t>(length - 62 - h), h, payload);
  } else {
    ControlWordLength(opcode, static_cast<uint32_t>(length - 63), 0, payload);
  }
}

bool ZykWriter::ControlShort(uint8_t opcode, uint8_t n, uint8_t h,
                             std::span<const uint8_t> payload) {
  // `n` shares a byte with `h`, which sits in the top two bits. The values 62 and 63 mark the two
  // longer forms, so `n` ends at 61.
  if (n >= 62 || h > 3 || payload.size() != size_t{n} + h) return false;
  bytes_.insert(bytes_.end(), {kEscape, kControlMark, static_cast<uint8_t>(n | (h << 6)), opcode});
  Bytes(payload);
  return true;
}

bool ZykWriter::ControlByteLength(uint8_t opcode, uint8_t b, uint8_t h,
                                  std::span<const uint8_t> payload) {
  if (h > 3 || payload.size() != size_t{h} + b + 62) return false;
  bytes_.insert(bytes_.end(),
                {kEscape, kControlMark, static_cast<uint8_t>(62 | (h << 6)), b, opcode});
  Bytes(payload);
  return true;
}

bool ZykWriter::ControlWordLength(uint8_t opcode, uint32_t word, uint8_t h,
                                  std::span<const uint8_t> payload) {
  // Summed in 64 bits, so a large word cannot wrap round to match a short payload.
  if (h > 3 || payload.size() != uint64_t{word} + h + 63) return false;
  bytes_.insert(bytes_.end(), {kEscape, kControlMark, static_cast<uint8_t>(63 | (h << 6))});
  U32(word);
  bytes_.push_back(opcode);
  Bytes(payload);
  return true;
}

void ZykWriter::EmptyLine() {
  bytes_.insert(bytes_.end(), {kEscape, kLineMark, 0x00});
}

void ZykWriter::EmptyLineRun(uint16_t count) {
  // The 0x80 flag with an entry count of zero marks a run; LineEntries refuses an empty list, so
  // the two records cannot be confused.
  bytes_.insert(bytes_.end(), {kEscape, kLineMark, 0x80});
  U16(count);
}

void ZykWriter::EmptyLines(uint32_t count) {
  while (count > 0) {
    // The count field has 16 bits, so 70000 lines become runs of 65535 and 4465. A single line
    // takes the 3-byte record instead of the 5-byte one.
    const auto run = static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFFF));
    if (run == 1) {
      EmptyLine();
    } else {
      EmptyLineRun(run);
    }
    count -= run;
  }
}

bool ZykWriter::LineEntries(bool packBits, std::span<const std::span<const uint8_t>> entries) {
  if (entries.empty() || entries.size() > 127) return false;
  // Every size is checked before the first byte is appended, so a refused line leaves no partial
  // record behind.
  for (const auto& entry : entries) {
    if (entry.size() > kMaxEntryBytes) return false;
  }
  bytes_.insert(bytes_.end(),
                {kEscape, kLineMark, static_cast<uint8_t>(entries.size() | (packBits ? 0x80 : 0))});
  for (const auto& entry : entries) {
    U16(static_cast<uint16_t>(entry.size()));
    Bytes(entry);
  }
  return true;
}

bool ZykWriter::Line(std::span<const std::span<const uint8_t>> planes, LineEncoding encoding) {
  if (planes.empty() || planes.size() > 127) return false;
  const bool rawFits = std::all_of(planes.begin(), planes.end(),
                                   [](const auto& p) { return p.size() <= kMaxEntryBytes; });
  if (encoding == LineEncoding::kRaw) return rawFits && LineEntries(false, planes);

  std::vector<std::vector<uint8_t>> encoded;
  encoded.reserve(planes.size());
  size_t packedBytes = 0;
  size_t rawBytes = 0;
  bool packedFits = true;
  for (const auto& plane : planes) {
    encoded.push_back(EncodePackBits(plane));
    packedBytes += encoded.back().size();
    rawBytes += plane.size();
    packedFits = packedFits && encoded.back().size() <= kMaxEntryBytes;
  }
  // When the encoding is left open, packed wins only if it is strictly smaller in total, or if raw
  // entries are too long. In that last case the check below still refuses the line when the packed
  // entries do not fit either.
  const bool usePacked =
      encoding == LineEncoding::kPackBits || !rawFits || (packedFits && packedBytes < rawBytes);
  if (!usePacked) return LineEntries(false, planes);
  if (!packedFits) return false;
  // These spans point into `encoded`, which must stay alive until LineEntries has copied them.
  std::vector<std::span<const uint8_t>> entries(encoded.begin(), encoded.end());
  return LineEntries(true, entries);
}

void ZykWriter::Bytes(std::span<const uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void ZykImage::Allocate() {
  pixels.assign(size_t{planes} * heightLines * LineBytes(), 0);
}

uint8_t* ZykImage::Line(uint32_t plane, uint32_t line) {
  // Planes are stored whole, one after another. Changing the geometry after Allocate would move
  // every line address.
  return pixels.data() + (size_t{plane} * heightLines + line) * LineBytes();
}

const uint8_t* ZykImage::Line(uint32_t plane, uint32_t line) const {
  return pixels.data() + (size_t{plane} * heightLines + line) * LineBytes();
}

bool EncodeZyk(const ZykImage& image, const ZykWriteOptions& options, std::vector<uint8_t>& out) {
  const size_t lineBytes = image.LineBytes();
  // The line spans below rely on this size; a geometry changed after Allocate is refused here
  // instead of being read out of bounds.
  if (image.pixels.size() != size_t{image.planes} * image.heightLines * lineBytes) return false;
  if (image.planes > 127) return false;

  ZykWriter writer;
  writer.Resolution(image.xResolution, image.yResolution);
  writer.ImageSize(image.widthPixels, image.heightLines);
  writer.Colours(image.planes);
  writer.Depth(image.depthCode);
  writer.BeginPage();

  uint32_t blankRun = 0;
  std::vector<std::span<const uint8_t>> planes;
  for (uint32_t line = 0; line < image.heightLines; ++line) {
    planes.clear();
    size_t usedPlanes = 0;
    for (uint32_t plane = 0; plane < image.planes; ++plane) {
      std::span<const uint8_t> bytes(image.Line(plane, line), lineBytes);
      if (options.trimBlank) {
        size_t used = bytes.size();
        while (used > 0 && bytes[used - 1] == 0) --used;
        bytes = bytes.first(used);
        // Ends up one past the last plane with ink. With ink in planes 0 and 2 of five, three
        // entries are written: the blank plane 1 stays as an empty entry to keep the positions,
        // planes 3 and 4 are dropped.
        if (used > 0) usedPlanes = plane + 1;
      } else {
        usedPlanes = image.planes;
      }
      planes.push_back(bytes);
    }
    const bool blank = std::all_of(planes.begin(), planes.end(), [](const auto& p) {
      return std::all_of(p.begin(), p.end(), [](uint8_t b) { return b == 0; });
    });
    if (blank && options.emptyLineRecords) {
      ++blankRun;
      continue;
    }
    // Blank lines held back so far must go out before this one to keep its vertical position;
    // those at the bottom are written after the loop.
    writer.EmptyLines(blankRun);
    blankRun = 0;
    // A trimmed blank line gets here when empty line records are off; it is written with an empty
    // entry for every plane.
    if (usedPlanes == 0) usedPlanes = image.planes;
    if (usedPlanes == 0) {
      writer.EmptyLine();
      continue;
    }
    if (!writer.Line(std::span(planes).first(usedPlanes), options.encoding)) return false;
  }
  writer.EmptyLines(blankRun);
  if (options.endPage) writer.EndPage();
  // Assigned only on success, so `out` keeps its old content after a failure.
  out = writer.Take();
  return true;
}

bool SaveBytes(const std::string& path, std::span<const uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close comes first in the expression, so the file is closed even when the write failed.
  return std::fclose(file) == 0 && written;
}

}  // namespace velmora::zyk
