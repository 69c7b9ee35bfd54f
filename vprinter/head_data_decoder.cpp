#include "vprinter/head_data_decoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace velmora {

namespace {

constexpr uint32_t kColumnBytes = 1600;
constexpr uint32_t kGroups = 100;
constexpr size_t kHeaderBytes = 36;
constexpr uint64_t kFieldLowBits = 0x5555555555555555ull;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The rows of each lane: [lane][0] the pair's first row, [lane][1] its second row.
constexpr uint8_t kLaneRows[4][2] = {{0, 7}, {5, 2}, {1, 6}, {4, 3}};

// What one 2-bit field of a column byte belongs to.
struct Spot {
  uint8_t headB;
  uint8_t row;
  uint16_t nozzle;
};

// For every byte of a column and every bit pair of it (shift 0, 2, 4, 6): head, row, nozzle.
// This inverts the nozzle layout: rows 4..7 fill groups upward from group 0 (even nozzle in slot
// 0), rows 0..3 downward from group 99 (even nozzle in slot 1); lanes 0 and 2 keep nozzles
// 0..199 in half 0, lanes 1 and 3 in half 1.
const std::array<Spot, kColumnBytes * 4>& SpotTable() {
  static const std::array<Spot, kColumnBytes * 4> table = [] {
    std::array<Spot, kColumnBytes * 4> t{};
    for (uint32_t byte = 0; byte < kColumnBytes; ++byte) {
      const uint32_t group = byte / 16;
      const uint32_t within = byte % 16;
      const bool headB = within >= 8;
      const uint32_t slot = (within % 8) / 4;
      const uint32_t lane = within % 4;
      for (uint32_t pair = 0; pair < 4; ++pair) {
        const bool second = pair >= 2;
        const uint32_t half = pair & 1;
        const uint8_t row = kLaneRows[lane][second ? 1 : 0];
        const uint32_t m = row >= 4 ? 2 * group + slot : 2 * (kGroups - 1 - group) + (1 - slot);
        const bool lowHalfFirst = lane == 0 || lane == 2;
        const uint32_t nozzle = m + 200 * (lowHalfFirst ? half : 1 - half);
        t[byte * 4 + pair] = {static_cast<uint8_t>(headB), row, static_cast<uint16_t>(nozzle)};
      }
    }
    return t;
  }();
  return table;
}

// The plane a head A row prints with its colour code, -1 for none.
int PlaneOfCode(uint8_t code) { return code <= 3 ? (code + 1) % 4 : -1; }

uint8_t CellValue(uint8_t small, uint8_t large) {
  if (large >= 2) return 3;
  if (large == 1) return 2;
  return small ? 1 : 0;
}

// Number of fields whose low bit is set in `bits` (only the low bits of fields may be set);
// spelled out because a popcount instruction cannot be assumed.
uint64_t CountFields(uint64_t bits) {
  bits = (bits & 0x1111111111111111ull) + ((bits >> 2) & 0x1111111111111111ull);
  bits = (bits & 0x0F0F0F0F0F0F0F0Full) + ((bits >> 4) & 0x0F0F0F0F0F0F0F0Full);
  return (bits * 0x0101010101010101ull) >> 56;
}

// A word read from memory with its first byte in the low bits.
uint64_t LittleEndian(uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(v);
  return v;
}

uint8_t Saturate(uint8_t v) { return v == 255 ? v : static_cast<uint8_t>(v + 1); }

uint8_t XResIndex(uint16_t x) {
  static const uint16_t kList[4] = {270, 300, 360, 450};
  for (uint8_t i = 0; i < 4; ++i) {
    if (kList[i] == x) return i;
  }
  return 0;
}

uint8_t PassTableIndex(uint16_t y) {
  switch (y / 300) {
    case 3: return 1;
    case 4: return 2;
    case 6: return 3;
    case 8: return 4;
    default: return 0;
  }
}

}  // namespace

// ---- Geometry --------------------------------------------------------------------------------

DecoderGeometry DecoderGeometryFromJob(const PrintJob& job) {
  DecoderGeometry g;
  g.xResolution = job.xResolution;
  g.yResolution = job.yResolution;
  g.passCount = job.passCount;
  g.headLayout = job.headLayout;
  g.headCountIndex = job.headCountIndex;
  g.nozzleType = job.nozzleType;
  std::copy(std::begin(job.rowOffset), std::end(job.rowOffset), g.rowOffset);
  std::copy(std::begin(job.colourSequence[0]), std::end(job.colourSequence[0]), g.colourSequence[0]);
  std::copy(std::begin(job.colourSequence[1]), std::end(job.colourSequence[1]), g.colourSequence[1]);
  g.bidirOffset = job.bidirOffset;
  g.headBOffsetForward = job.headBOffsetForward;
  g.headBOffsetReverse = job.headBOffsetReverse;
  g.headBVerticalOffset = job.headBVerticalOffset;
  g.layerDelayLines = job.layerDelayLines;
  g.dotClockDiv = job.dotClockDivB;
  g.rowStride = job.rowStride;
  g.stepLines = job.stepLines;
  g.stepMotorSteps = job.stepMotorSteps;
  return g;
}

DecoderGeometry DecoderGeometryFromPrinter(const uint8_t jobCreate[64], const uint8_t jobStart[64],
                                           const uint8_t parameters[252]) {
  DecoderGeometry g;
  g.xResolution = U16(jobCreate + 16);
  g.yResolution = U16(jobCreate + 18);
  g.passCount = jobStart[8];
  g.dotClockDiv = jobStart[29];
  g.headLayout = parameters[90] & 0xF0;
  g.headCountIndex = parameters[91] & 0x0F;
  g.nozzleType = parameters[91] >> 4;
  // The row offsets follow from the X resolution: q = x * 100 / 150, offset = q * f / 100.
  static const uint32_t kRowFactor[8] = {150, 144, 102, 96, 54, 48, 6, 0};
  const uint32_t q = g.xResolution * 100u / 150u;
  for (int i = 0; i < 8; ++i) g.rowOffset[i] = static_cast<uint16_t>(q * kRowFactor[i] / 100);
  std::memcpy(g.colourSequence[0], parameters + 9, 8);
  std::memcpy(g.colourSequence[1], parameters + 17, 8);
  const uint8_t xi = XResIndex(g.xResolution);
  const uint8_t t = PassTableIndex(g.yResolution);
  g.bidirOffset = parameters[41 + xi];
  g.headBOffsetForward = parameters[50 + xi];
  g.headBOffsetReverse = parameters[59 + xi];
  g.headBVerticalOffset = parameters[45 + t];
  g.layerDelayLines = static_cast<int32_t>(g.yResolution * 2.5999999046325684);
  return g;
}

uint32_t RowStrideFromDataLength(const DecoderGeometry& geometry, size_t dataLength) {
  const uint32_t div = geometry.dotClockDiv;
  if (div == 0 || dataLength == 0 || dataLength % 3200 != 0) return 0;
  const uint64_t units = dataLength / 3200;
  const uint64_t r0 = geometry.rowOffset[0];
  auto strideFor = [&](uint64_t span) -> uint32_t {
    if (units <= span + 128) return 0;
    const uint64_t twice = units - span - 128;
    if (twice % 2 != 0 || twice / 2 > UINT32_MAX / 4) return 0;
    return static_cast<uint32_t>(twice / 2);
  };
  // A print file's pass: the head span with its margin.
  const uint64_t fileSpan = (r0 + div + 19u) / div * div;
  if (units <= fileSpan + 128) return 0;
  if ((units - fileSpan - 128) % 2 == 0) return strideFor(fileSpan);
  // A test pattern drawn into the head data: the span rounded up from the row offset alone (one
  // head) or with a margin of 10 (two heads), the row as long as the pattern's line.
  for (const uint64_t margin : {0u, 10u}) {
    if (const uint32_t stride = strideFor((r0 + margin + div - 1) / div * div)) return stride;
  }
  return 0;
}

// ---- Page ------------------------------------------------------------------------------------

const DecodedPage::Cell* DecodedPage::CellAt(int plane, int64_t line, int64_t pixel) const {
  if (plane < 0 || plane >= kDecodedPlanes || pixel < 0 || pixel >= width_) return nullptr;
  const int64_t index = line - firstLine_;
  if (index < released_ || index >= static_cast<int64_t>(rows_.size())) return nullptr;
  return &rows_[static_cast<size_t>(index)][static_cast<size_t>(plane) * width_ +
                                            static_cast<size_t>(pixel)];
}

uint8_t DecodedPage::Value(int plane, int64_t line, int64_t pixel) const {
  const Cell* c = CellAt(plane, line, pixel);
  return c ? CellValue(c->small, c->large) : 0;
}

uint8_t DecodedPage::Passes(int plane, int64_t line, int64_t pixel) const {
  const Cell* c = CellAt(plane, line, pixel);
  return c ? c->passes : 0;
}

std::vector<uint8_t> DecodedPage::PackedLine(int plane, int64_t line, int64_t first,
                                             uint32_t count) const {
  std::vector<uint8_t> out((count + 3) / 4, 0);
  for (uint32_t i = 0; i < count; ++i) {
    out[i / 4] |= static_cast<uint8_t>(Value(plane, line, first + i) << (6 - 2 * (i % 4)));
  }
  return out;
}

bool DecodedPage::InkedLines(int plane, int64_t& first, int64_t& last) const {
  bool found = false;
  for (size_t r = 0; r < rows_.size(); ++r) {
    for (uint32_t x = 0; x < width_; ++x) {
      if (Value(plane, firstLine_ + static_cast<int64_t>(r), x) != 0) {
        if (!found) first = firstLine_ + static_cast<int64_t>(r);
        last = firstLine_ + static_cast<int64_t>(r);
        found = true;
        break;
      }
    }
  }
  return found;
}

void DecodedPage::ReleaseLinesBefore(int64_t line) {
  const int64_t upTo = std::min<int64_t>(line - firstLine_, static_cast<int64_t>(rows_.size()));
  for (; released_ < upTo; ++released_) rows_[static_cast<size_t>(released_)].reset();
}

// ---- Decoder ---------------------------------------------------------------------------------

HeadDataDecoder::HeadDataDecoder(const DecoderGeometry& geometry) : geometry_(geometry) {
  page_.firstLine_ = geometry.originLine;
  page_.width_ = geometry.rowStride * 4;
  if (geometry.pageWidth != 0 && (page_.width_ == 0 || geometry.pageWidth < page_.width_)) {
    page_.width_ = geometry.pageWidth;
  }
  ratioLines_ = geometry.stepLines;
  ratioSteps_ = geometry.stepMotorSteps;

  // Plane and line of every field of a column follow from the geometry alone; only the column
  // offset of the pixel and the paper advance change from swath to swath.
  const bool dbl = geometry_.DoubleHead();
  const int64_t lineShift[2] = {dbl ? geometry_.layerDelayLines : 0,
                                dbl ? static_cast<int64_t>(geometry_.headBVerticalOffset) : 0};
  skewed_ = geometry_.skewPerLine != 0;
  lineLimit_ = geometry.pageLines != 0 ? std::min<int64_t>(geometry.pageLines, DecodedPage::kMaxLines)
                                       : DecodedPage::kMaxLines;
  const auto& spots = SpotTable();
  targets_.resize(spots.size());
  for (size_t i = 0; i < spots.size(); ++i) {
    const Spot& s = spots[i];
    FieldTarget& t = targets_[i];
    t.plane = static_cast<int8_t>(s.headB ? 4 : PlaneOfCode(geometry_.colourSequence[0][s.row]));
    t.headRow = static_cast<uint8_t>(s.headB * 8 + s.row);
    t.line = static_cast<int64_t>(s.nozzle) * geometry_.passCount + lineShift[s.headB];
    t.skewShift = static_cast<int32_t>(
        std::llround(geometry_.skewPerLine * static_cast<double>(s.nozzle) * geometry_.passCount));
    t.dead = std::find(geometry_.deadNozzles.begin(), geometry_.deadNozzles.end(),
                       DeadNozzleKey(s.headB, s.row, s.nozzle)) != geometry_.deadNozzles.end();
  }
  for (int h = 0; h < 2; ++h) {
    for (int field = 0; field < 32; ++field) {
      if (targets_[static_cast<size_t>(h * 32 + field)].plane >= 0) {
        inkFields_[h] |= uint64_t{1} << (2 * field);
      }
    }
  }
}

void HeadDataDecoder::AddLinesThrough(int64_t index) {
  auto& rows = page_.rows_;
  while (static_cast<int64_t>(rows.size()) <= index) {
    rows.push_back(std::make_unique<DecodedPage::Cell[]>(static_cast<size_t>(kDecodedPlanes) *
                                                         page_.width_));
  }
}

inline void HeadDataDecoder::DecodeWord(uint64_t word, size_t b, uint64_t onRow, int64_t rowBase,
                                        const int64_t pixel[16]) {
  // The low bit of every field: non-zero, and code 10.
  const uint64_t nonZero = (word | (word >> 1)) & kFieldLowBits;
  const uint64_t invalid = (word >> 1) & ~word & kFieldLowBits;
  const uint64_t drops = nonZero & ~invalid;
  const uint64_t inked = drops & inkFields_[(b / 8) % 2];
  stats_.invalidCodes += CountFields(invalid);
  stats_.dropsWithoutInk += CountFields(drops & ~inked);
  stats_.dropsOutsideRow += CountFields(inked & ~onRow);
  uint64_t place = inked & onRow;
  if (place == 0) return;

  const FieldTarget* targets = &targets_[b * 4];
  const size_t width = page_.width_;
  if (touched_.size() < touchedCount_ + 32) {
    touched_.resize(std::max(touched_.size() * 2, touchedCount_ + 32));
  }
  while (place != 0) {
    const int bit = std::countr_zero(place);
    place &= place - 1;
    const FieldTarget& f = targets[bit / 2];
    if (f.dead) {
      ++stats_.dropsOnDeadNozzles;
      continue;
    }
    int64_t px = pixel[f.headRow];
    if (skewed_) {
      px = rawPixel_[f.headRow] + f.skewShift;
      if (px < 0 || px >= pixelLimit_) {
        ++stats_.dropsOutsideRow;
        continue;
      }
    }
    const int64_t index = rowBase + f.line;
    if (index < page_.released_ || index >= lineLimit_) {
      ++stats_.dropsOutsideRow;
      continue;
    }
    if (index >= static_cast<int64_t>(page_.rows_.size())) AddLinesThrough(index);
    DecodedPage::Cell* cell = page_.rows_[static_cast<size_t>(index)].get() +
                              static_cast<size_t>(f.plane) * width +
                              static_cast<size_t>(px);
    ++stats_.drops[f.plane];
    const uint8_t large = static_cast<uint8_t>(word >> (bit + 1)) & 1;  // 01 small, 11 large
    cell->large = static_cast<uint8_t>(cell->large + (large & (cell->large != 255)));
    cell->small = static_cast<uint8_t>(cell->small + ((large ^ 1) & (cell->small != 255)));
    touched_[touchedCount_] = {cell, f.plane};
    touchedCount_ += cell->touched ^ 1;
    cell->touched = 1;
  }
}

bool HeadDataDecoder::AddSwath(const uint8_t header[36], const uint8_t* data, size_t dataLength) {
  ++stats_.swaths;
  const uint8_t direction = header[2];
  if (direction > 1 || header[0] != 0 || header[1] != 0 || U16(header + 12) != 0 ||
      U16(header + 18) != 0 || U16(header + 24) != 0 || U16(header + 26) != 0) {
    ++stats_.badHeaders;
  }
  const bool reverse = direction != 0;
  const uint16_t advanceLines = U16(header + 16);
  const uint32_t advanceSteps = U32(header + 28);
  static_assert(kHeaderBytes == 36);

  if (data == nullptr || dataLength == 0) {
    ++stats_.emptySwaths;
    if (geometry_.linesPerStep > 0) {
      Advance(0, advanceSteps);
    } else if (ratioLines_ == 0 || ratioSteps_ == 0) {
      ++stats_.unknownAdvance;
    } else {
      advanced_ += static_cast<int64_t>(static_cast<uint64_t>(advanceSteps) * ratioLines_ / ratioSteps_);
    }
    return true;
  }

  ++stats_.dataSwaths;
  if (geometry_.stepLines == 0 || geometry_.stepMotorSteps == 0) {
    if (advanceLines != 0 && advanceSteps != 0) {
      ratioLines_ = advanceLines;
      ratioSteps_ = advanceSteps;
    }
  }

  uint32_t rowStride = geometry_.rowStride;
  if (rowStride == 0) rowStride = RowStrideFromDataLength(geometry_, dataLength);
  if (rowStride == 0) {
    ++stats_.undecodedSwaths;
    Advance(advanceLines, advanceSteps);
    return false;
  }
  if (page_.width_ == 0) page_.width_ = rowStride * 4;
  const int64_t rowPixels = static_cast<int64_t>(rowStride) * 4;
  // A pixel must lie in this swath's row and on the page (whose width the first swath set).
  const int64_t pixelLimit = std::min<int64_t>(rowPixels, page_.width_);
  pixelLimit_ = pixelLimit;

  // Column offset of every row of both heads in this direction (head B rows 8..15).
  int64_t offset[16];
  const bool dbl = geometry_.DoubleHead();
  for (int row = 0; row < 8; ++row) {
    const int64_t base = reverse ? static_cast<int64_t>(geometry_.rowOffset[0]) -
                                       geometry_.rowOffset[row] + geometry_.bidirOffset
                                 : geometry_.rowOffset[row];
    offset[row] = base + (dbl ? 10 : 0);
    offset[8 + row] =
        base + (dbl ? (reverse ? geometry_.headBOffsetReverse : geometry_.headBOffsetForward) : 0);
  }

  const int64_t rowBase = geometry_.originLine + advanced_ - page_.firstLine_;
  const size_t columns = (dataLength + kColumnBytes - 1) / kColumnBytes;
  touchedCount_ = 0;
  for (size_t column = 0; column < columns; ++column) {
    // The page pixel of each row in this column, -1 outside the row.
    int64_t pixel[16];
    for (int k = 0; k < 16; ++k) {
      const int64_t i = static_cast<int64_t>(column) - offset[k];
      const int64_t x = reverse ? rowPixels - 1 - i : i;
      pixel[k] = x >= 0 && x < pixelLimit ? x : -1;
      rawPixel_[k] = x;
    }
    uint64_t onRow[2] = {};
    // A leaning head moves each nozzle by its own amount: DecodeWord checks every drop.
    if (skewed_) onRow[0] = onRow[1] = ~uint64_t{0} & kFieldLowBits;
    for (int h = 0; h < 2 && !skewed_; ++h) {
      for (int field = 0; field < 32; ++field) {
        if (pixel[targets_[static_cast<size_t>(h * 32 + field)].headRow] >= 0) {
          onRow[h] |= uint64_t{1} << (2 * field);
        }
      }
    }
    const uint8_t* col = data + column * kColumnBytes;
    const size_t bytes = std::min<size_t>(kColumnBytes, dataLength - column * kColumnBytes);
    size_t b = 0;
    // Most of the head data is empty: look at it 32 bytes, then 8 bytes at a time.
    for (; b + 32 <= bytes; b += 32) {
      uint64_t w[4];
      std::memcpy(w, col + b, sizeof w);
      if ((w[0] | w[1] | w[2] | w[3]) == 0) continue;
      for (size_t q = 0; q < 4; ++q) {
        if (w[q] != 0) DecodeWord(LittleEndian(w[q]), b + q * 8, onRow[q % 2], rowBase, pixel);
      }
    }
    for (; b < bytes; b += 8) {
      uint64_t w = 0;
      std::memcpy(&w, col + b, std::min<size_t>(8, bytes - b));
      if (w != 0) DecodeWord(LittleEndian(w), b, onRow[(b / 8) % 2], rowBase, pixel);
    }
  }
  for (size_t i = 0; i < touchedCount_; ++i) {
    const auto [cell, plane] = touched_[i];
    cell->touched = 0;
    cell->passes = Saturate(cell->passes);
    if (cell->passes == 2) ++stats_.overprintedPixels[plane];
  }
  Advance(advanceLines, advanceSteps);
  return true;
}

void HeadDataDecoder::Advance(uint16_t lines, uint32_t steps) {
  if (geometry_.linesPerStep > 0) {
    fedLines_ += static_cast<double>(steps) * geometry_.linesPerStep;
    advanced_ = std::llround(fedLines_);
  } else {
    advanced_ += lines;
  }
}

// ---- PNG -------------------------------------------------------------------------------------

namespace {

struct Rgb {
  double r, g, b;
};

// Lays ink of colour `ink` over `base` with coverage value / 3.
void Cover(Rgb& base, const Rgb& ink, uint8_t value) {
  const double a = value / 3.0;
  base.r = base.r * (1 - a) + base.r * ink.r / 255.0 * a;
  base.g = base.g * (1 - a) + base.g * ink.g / 255.0 * a;
  base.b = base.b * (1 - a) + base.b * ink.b / 255.0 * a;
}

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

}  // namespace

void RenderPageRow(const DecodedPage& page, int64_t l, uint8_t* rgb) {
  static const Rgb kInk[4] = {{0, 0, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
  const Rgb kDark{32, 32, 48};
  const uint32_t w = page.Width();
  for (uint32_t x = 0; x < w; ++x) {
    Rgb paper{255, 255, 255};
    for (int p = 0; p < 4; ++p) Cover(paper, kInk[p], page.Value(p, l, x));
    uint8_t* px = &rgb[static_cast<size_t>(x) * 3];
    px[0] = ToByte(paper.r);
    px[1] = ToByte(paper.g);
    px[2] = ToByte(paper.b);
    const double a = page.Value(4, l, x) / 3.0;
    uint8_t* wx = &rgb[static_cast<size_t>(w + kPageGap + x) * 3];
    wx[0] = ToByte(kDark.r + (255 - kDark.r) * a);
    wx[1] = ToByte(kDark.g + (255 - kDark.g) * a);
    wx[2] = ToByte(kDark.b + (255 - kDark.b) * a);
  }
  for (uint32_t x = w; x < w + kPageGap; ++x) {
    uint8_t* gx = &rgb[static_cast<size_t>(x) * 3];
    gx[0] = gx[1] = gx[2] = 128;
  }
}

bool WritePagePng(const DecodedPage& page, const std::string& path) {
  const uint32_t w = page.Width();
  const uint32_t h = page.LineCount();
  if (w == 0 || h == 0) return false;
  const uint32_t imageWidth = PagePictureWidth(page);

  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  std::vector<uint8_t> line(static_cast<size_t>(imageWidth) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, imageWidth, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);

  for (uint32_t y = 0; y < h; ++y) {
    RenderPageRow(page, page.FirstLine() + y, line.data());
    png_write_row(png, line.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace velmora
