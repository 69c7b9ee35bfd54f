/*
 * Turns the raw head data of each swath back into ink on a page and draws that page as a picture.
 * The constructor fixes plane, line and nozzle for each 2-bit field of a column, so AddSwath only
 * works out pixel positions. It handles 32 columns at a time, collects their drops through Place
 * in a per-swath buffer, then has MergeSwath lay that buffer on the page before the paper
 * advances. Swaths must arrive in print order, because each one lands at the advance summed from
 * those before it. The rendering functions only read the finished or partly released page.
 */
#include "vprinter/head_data_decoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "pipeline/print_job.h"

namespace velmora {

namespace {

// A column's 1600 bytes hold 6400 two-bit fields, exactly one for each of 2 heads x 8 rows x 400
// nozzles.
constexpr uint32_t kColumnBytes = 1600;
constexpr uint32_t kGroups = 100;
constexpr size_t kHeaderBytes = 36;
// Selects bit 0 of each of the 32 two-bit fields in a word; the word-wide helpers below do their
// logic on bits in these positions.
constexpr uint64_t kFieldLowBits = 0x5555555555555555ull;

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
  // Built on first use and then shared. Example: byte 21 is group 1, head A, slot 1, lane 1. Its
  // pair 0 is row 5, so m = 2 * 1 + 1 = 3, and lane 1 puts half 0 in the upper nozzles: nozzle
  // 203. Its pair 2 is row 2, counted from the other end: m = 2 * 98 + 0 = 196, nozzle 396.
  static const std::array<Spot, kColumnBytes* 4> table = [] {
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
int PlaneOfCode(uint8_t code) {
  return code <= 3 ? (code + 1) % 4 : -1;
}

// Number of fields whose low bit is set in `bits` (only the low bits of fields may be set);
// spelled out because a popcount instruction cannot be assumed.
uint64_t CountFields(uint64_t bits) {
  // Sums neighbouring fields into 4-bit counts (0..2), then into byte counts (0..4). The
  // multiplication adds all eight bytes into the top byte, where the largest total, 32, still
  // fits.
  bits = (bits & 0x1111111111111111ull) + ((bits >> 2) & 0x1111111111111111ull);
  bits = (bits & 0x0F0F0F0F0F0F0F0Full) + ((bits >> 4) & 0x0F0F0F0F0F0F0F0Full);
  return (bits * 0x0101010101010101ull) >> 56;
}

// Stopping at 255 matters beyond the count itself: a wrap to 0 would look to MergeSwath like a
// pixel not yet over-printed, and it would be added to the statistics twice.
uint8_t Saturate(uint8_t v) {
  return v == 255 ? v : static_cast<uint8_t>(v + 1);
}

// Picks the entry of the offset tables in the parameter block that belongs to an X resolution. A
// resolution not in the list shares entry 0 with 270.
uint8_t XResIndex(uint16_t x) {
  static const uint16_t kList[4] = {270, 300, 360, 450};
  for (uint8_t i = 0; i < 4; ++i) {
    if (kList[i] == x) return i;
  }
  return 0;
}

// The integer division makes bands of 300: 1200 to 1499 all give index 2, for example. Bands
// without a case, such as 600 or 1500, fall back to index 0.
uint8_t PassTableIndex(uint16_t y) {
  switch (y / 300) {
    case 3:
      return 1;
    case 4:
      return 2;
    case 6:
      return 3;
    case 8:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

// ---- Geometry --------------------------------------------------------------------------------

DecoderGeometry DecoderGeometryFromJob(const PrintJob& job) {
  // Fields not copied here, such as originLine, the machine state, the dead nozzles and the page
  // limits, keep their defaults. A caller that wants them must set them before building the
  // decoder, which takes them in at construction.
  DecoderGeometry g;
  g.xResolution = job.xResolution;
  g.yResolution = job.yResolution;
  g.passCount = job.passCount;
  g.headLayout = job.headLayout;
  g.headCountIndex = job.headCountIndex;
  g.nozzleType = job.nozzleType;
  std::copy(std::begin(job.rowOffset), std::end(job.rowOffset), g.rowOffset);
  std::copy(std::begin(job.colourSequence[0]), std::end(job.colourSequence[0]),
            g.colourSequence[0]);
  std::copy(std::begin(job.colourSequence[1]), std::end(job.colourSequence[1]),
            g.colourSequence[1]);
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
  g.xResolution = GetU16(jobCreate + 16);
  g.yResolution = GetU16(jobCreate + 18);
  g.passCount = jobStart[8];
  g.dotClockDiv = jobStart[29];
  g.headLayout = parameters[90] & 0xF0;
  g.headCountIndex = parameters[91] & 0x0F;
  g.nozzleType = parameters[91] >> 4;
  // The row offsets follow from the X resolution: q = x * 100 / 150, offset = q * f / 100.
  static const uint32_t kRowFactor[8] = {150, 144, 102, 96, 54, 48, 6, 0};
  // Both divisions truncate, and the offsets depend on that. For x = 360, q is 240 and row 1 gets
  // 240 * 144 / 100 = 345, not 346. The largest possible x gives exactly 65535 for row 0, so the
  // cast to 16 bits loses nothing.
  const uint32_t q = g.xResolution * 100u / 150u;
  for (int i = 0; i < 8; ++i) g.rowOffset[i] = static_cast<uint16_t>(q * kRowFactor[i] / 100);
  std::memcpy(g.colourSequence[0], parameters + 9, 8);
  std::memcpy(g.colourSequence[1], parameters + 17, 8);
  const uint8_t xi = XResIndex(g.xResolution);
  const uint8_t t = PassTableIndex(g.yResolution);
  // Each of these settings is a single byte in a small table: the horizontal ones are indexed by X
  // resolution, the vertical one by Y resolution band.
  g.bidirOffset = parameters[41 + xi];
  g.headBOffsetForward = parameters[50 + xi];
  g.headBOffsetReverse = parameters[59 + xi];
  g.headBVerticalOffset = parameters[45 + t];
  // The factor lies just below 2.6 and the cast truncates, so a Y resolution of 600 gives 1559
  // lines rather than 1560. Rounding the constant to 2.6 would shift head A by a line.
  g.layerDelayLines = static_cast<int32_t>(g.yResolution * 2.5999999046325684);
  return g;
}

uint32_t RowStrideFromDataLength(const DecoderGeometry& geometry, size_t dataLength) {
  const uint32_t div = geometry.dotClockDiv;
  // 3200 bytes are two whole columns, so a length that is not a multiple of that cannot come from
  // the formula. A zero divider would also break the divisions below.
  if (div == 0 || dataLength == 0 || dataLength % 3200 != 0) return 0;
  const uint64_t units = dataLength / 3200;
  const uint64_t r0 = geometry.rowOffset[0];
  // Solves units = span + 2 * stride + 128 for the stride. An odd remainder means the span does
  // not fit, and the upper bound keeps stride * 4, the width in pixels, within 32 bits.
  auto strideFor = [&](uint64_t span) -> uint32_t {
    if (units <= span + 128) return 0;
    const uint64_t twice = units - span - 128;
    if (twice % 2 != 0 || twice / 2 > UINT32_MAX / 4) return 0;
    return static_cast<uint32_t>(twice / 2);
  };
  // A print file's pass: the head span with its margin.
  const uint64_t fileSpan = (r0 + div + 19u) / div * div;
  if (units <= fileSpan + 128) return 0;
  // Parity alone decides here: an even remainder settles on the print file form, and the pattern
  // spans are not tried afterwards.
  if ((units - fileSpan - 128) % 2 == 0) return strideFor(fileSpan);
  // A test pattern drawn into the head data: the span rounded up from the row offset alone (one
  // head) or with a margin of 10 (two heads), the row as long as the pattern's line.
  for (const uint64_t margin : {0u, 10u}) {
    if (const uint32_t stride = strideFor((r0 + margin + div - 1) / div * div)) return stride;
  }
  return 0;
}

// ---- Page ----------------------------------------------------------------------------------

namespace {

// The 2-bit state of a pixel is its value: 0 nothing, 1 small drops only, 2 one large drop,
// 3 two or more large drops. Two states of the same pixel combine as the counts add up; this
// does it for the 32 pixels of a word at once.
uint64_t Combine(uint64_t a, uint64_t b) {
  // Splits both words into the high and low bits of their fields, so that the rules below work on
  // 32 pixels without carries between neighbours.
  const uint64_t a1 = (a >> 1) & kFieldLowBits, a0 = a & kFieldLowBits;
  const uint64_t b1 = (b >> 1) & kFieldLowBits, b0 = b & kFieldLowBits;
  // Any large drop sets the high bit. The low bit beside it means "two or more": one side already
  // had 3, or both sides bring a large drop. So 2 and 2 give 3, 2 and 1 stay 2, and 1 and 1 stay
  // 1. Combining with 0 changes nothing, but combining the same ink twice can, so each word must
  // be merged once.
  const uint64_t large = a1 | b1;
  const uint64_t twoLarge = (a1 & a0) | (b1 & b0) | (a1 & b1);
  const uint64_t small = (a0 & ~a1) | (b0 & ~b1);
  return (large << 1) | twoLarge | (small & ~large);
}

// A word read from memory with its first byte in the low bits.
uint64_t LittleEndian(uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(v);
  return v;
}

// Transposes the 8 x 8 bytes of `r`: byte j of r[k] becomes byte k of r[j].
void TransposeBytes(uint64_t r[8]) {
  // The transpose runs in three rounds that swap ever larger blocks between words: single bytes
  // between neighbours here, then byte pairs between words two apart, then halves between words
  // four apart.
  for (int k = 0; k < 8; k += 2) {
    const uint64_t a = r[k], c = r[k + 1];
    r[k] = (a & 0x00FF00FF00FF00FFull) | ((c << 8) & 0xFF00FF00FF00FF00ull);
    r[k + 1] = ((a >> 8) & 0x00FF00FF00FF00FFull) | (c & 0xFF00FF00FF00FF00ull);
  }
  // These are the upper words of each pair two apart: 0 with 2, 1 with 3, 4 with 6 and 5 with 7.
  for (int k : {0, 1, 4, 5}) {
    const uint64_t a = r[k], c = r[k + 2];
    r[k] = (a & 0x0000FFFF0000FFFFull) | ((c << 16) & 0xFFFF0000FFFF0000ull);
    r[k + 2] = ((a >> 16) & 0x0000FFFF0000FFFFull) | (c & 0xFFFF0000FFFF0000ull);
  }
  for (int k = 0; k < 4; ++k) {
    const uint64_t a = r[k], c = r[k + 4];
    r[k] = (a & 0xFFFFFFFFull) | (c << 32);
    r[k + 4] = (a >> 32) | (c & 0xFFFFFFFF00000000ull);
  }
}

// The low bit of every non-zero field.
uint64_t NonZero(uint64_t w) {
  // The shift also drags the low bit of the next field into each high position; the mask removes
  // it.
  return (w | (w >> 1)) & kFieldLowBits;
}

// The 32 fields of `w` in reverse order.
uint64_t ReverseFields(uint64_t w) {
  // Reverses bytes, then nibbles within bytes, then fields within nibbles. It stops before single
  // bits, so a state of 2 stays 2 and does not become 1.
  w = __builtin_bswap64(w);
  w = ((w >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((w & 0x0F0F0F0F0F0F0F0Full) << 4);
  return ((w >> 2) & 0x3333333333333333ull) | ((w & 0x3333333333333333ull) << 2);
}

// Low bits of the fields of lanes lo .. hi - 1 (0 <= lo <= hi <= 32).
uint64_t LaneMask(int64_t lo, int64_t hi) {
  // The early return also covers lo = 32, and hi = 32 is treated apart, because shifting a 64-bit
  // word by 64 is undefined. Example: lo = 1, hi = 3 gives 0x14, the low bits of fields 1 and 2.
  if (hi <= lo) return 0;
  const uint64_t upTo = hi >= 32 ? ~uint64_t{0} : (uint64_t{1} << (2 * hi)) - 1;
  return upTo & ~((uint64_t{1} << (2 * lo)) - 1) & kFieldLowBits;
}

}  // namespace

const uint64_t* DecodedPage::LineAt(int64_t line) const {
  // released_ is never negative, so the single lower test rejects lines above the page as well as
  // freed ones. The result points at plane 0, with the other planes following at steps of words_.
  const int64_t index = line - firstLine_;
  if (index < released_ || index >= static_cast<int64_t>(rows_.size())) return nullptr;
  return rows_[static_cast<size_t>(index)].get();
}

uint8_t DecodedPage::Value(int plane, int64_t line, int64_t pixel) const {
  if (plane < 0 || plane >= kDecodedPlanes || pixel < 0 || pixel >= width_) return 0;
  const uint64_t* row = LineAt(line);
  if (row == nullptr) return 0;
  const uint64_t word = row[static_cast<size_t>(plane) * words_ + static_cast<size_t>(pixel / 32)];
  return static_cast<uint8_t>((word >> (2 * (pixel % 32))) & 3);
}

uint8_t DecodedPage::Passes(int plane, int64_t line, int64_t pixel) const {
  // A non-zero value also proves that the line exists and is not freed, which makes the unchecked
  // index into repeats_ valid.
  if (Value(plane, line, pixel) == 0) return 0;
  const uint8_t* repeats = repeats_[static_cast<size_t>(line - firstLine_)].get();
  if (repeats == nullptr) return 1;
  const unsigned more = repeats[static_cast<size_t>(plane) * width_ + static_cast<size_t>(pixel)];
  // The stored count excludes the first swath and can reach 255; without the limit, 1 + 255 would
  // wrap to 0 in the cast.
  return static_cast<uint8_t>(std::min(255u, 1 + more));
}

std::vector<uint8_t> DecodedPage::PackedLine(int plane, int64_t line, int64_t first,
                                             uint32_t count) const {
  std::vector<uint8_t> out((count + 3) / 4, 0);
  for (uint32_t i = 0; i < count; ++i) {
    // The order is the opposite of the page words, where the first pixel has the lowest bits.
    // Values 3, 0, 1, 2 become 0xC6. Pixels off the page read as 0, and so do the unused bits of
    // the last byte.
    out[i / 4] |= static_cast<uint8_t>(Value(plane, line, first + i) << (6 - 2 * (i % 4)));
  }
  return out;
}

// Leaves `first` and `last` untouched when it returns false. Freed lines are passed over, so after
// a release the result covers only what is still held.
bool DecodedPage::InkedLines(int plane, int64_t& first, int64_t& last) const {
  if (plane < 0 || plane >= kDecodedPlanes) return false;
  bool found = false;
  for (size_t r = 0; r < rows_.size(); ++r) {
    const uint64_t* row = LineAt(firstLine_ + static_cast<int64_t>(r));
    if (row == nullptr) continue;
    const uint64_t* words = row + static_cast<size_t>(plane) * words_;
    // Whole words can be tested because AddSwath masks off drops beyond the width, which keeps the
    // spare fields of a plane's last word zero.
    if (std::any_of(words, words + words_, [](uint64_t w) { return w != 0; })) {
      if (!found) first = firstLine_ + static_cast<int64_t>(r);
      last = firstLine_ + static_cast<int64_t>(r);
      found = true;
    }
  }
  return found;
}

void DecodedPage::ReleaseLinesBefore(int64_t line) {
  // Only lines that already exist can be freed, and a `line` at or above an earlier release does
  // nothing. The emptied entries stay in the vectors, since a line's index is its distance from
  // firstLine_.
  const int64_t upTo = std::min<int64_t>(line - firstLine_, static_cast<int64_t>(rows_.size()));
  for (; released_ < upTo; ++released_) {
    const auto r = static_cast<size_t>(released_);
    if (rows_[r]) heldBytes_ -= size_t{kDecodedPlanes} * words_ * sizeof(uint64_t);
    if (repeats_[r]) heldBytes_ -= size_t{kDecodedPlanes} * width_;
    rows_[r].reset();
    repeats_[r].reset();
  }
}

// ---- Decoder ---------------------------------------------------------------------------------

HeadDataDecoder::HeadDataDecoder(const DecoderGeometry& geometry) : geometry_(geometry) {
  page_.firstLine_ = geometry.originLine;
  // A row byte holds four pixels. pageWidth can narrow the row, or set the width alone when the
  // stride is unknown; if both are 0, the width stays 0 until the first data swath fixes it.
  uint32_t width = geometry.rowStride * 4;
  if (geometry.pageWidth != 0 && (width == 0 || geometry.pageWidth < width)) {
    width = geometry.pageWidth;
  }
  SetWidth(width);
  ratioLines_ = geometry.stepLines;
  ratioSteps_ = geometry.stepMotorSteps;

  // Plane and line of every field of a column follow from the geometry alone; only the column
  // offset of the pixel and the paper advance change from swath to swath.
  const bool dbl = geometry_.DoubleHead();
  slotLine_[0] = dbl ? geometry_.layerDelayLines : 0;
  slotLine_[1] = dbl ? static_cast<int64_t>(geometry_.headBVerticalOffset) : 0;
  lineLimit_ = geometry.pageLines != 0
                   ? std::min<int64_t>(geometry.pageLines, DecodedPage::kMaxLines)
                   : DecodedPage::kMaxLines;
  const auto& spots = SpotTable();
  targets_.resize(spots.size());
  for (size_t i = 0; i < spots.size(); ++i) {
    const Spot& s = spots[i];
    FieldTarget& t = targets_[i];
    // Head B goes to the white plane whatever its colour sequence says; only head A's codes are
    // looked up.
    t.plane = static_cast<int8_t>(s.headB ? 4 : PlaneOfCode(geometry_.colourSequence[0][s.row]));
    t.headRow = static_cast<uint8_t>(s.headB * 8 + s.row);
    t.nozzle = s.nozzle;
    // For example, nozzle 203 with a pass count of 4 lies 812 lines below nozzle 0, plus the shift
    // of its head.
    t.line = static_cast<int64_t>(s.nozzle) * geometry_.passCount + slotLine_[s.headB];
    t.skewShift = static_cast<int32_t>(
        std::llround(geometry_.skewPerLine * static_cast<double>(s.nozzle) * geometry_.passCount));
    // The list is searched here once per field, so that decoding a swath only has to read a flag.
    t.dead = std::find(geometry_.deadNozzles.begin(), geometry_.deadNozzles.end(),
                       DeadNozzleKey(s.headB, s.row, s.nozzle)) != geometry_.deadNozzles.end();
  }
}

// Must run before the page has lines, because rows are allocated with words_ and would not match a
// later width. Both callers keep to this: the constructor, and AddSwath while the width is still
// 0.
void HeadDataDecoder::SetWidth(uint32_t width) {
  page_.width_ = width;
  page_.words_ = (width + 31) / 32;
  swathLines_.assign(size_t{2 * kGroups} * 2 * kDecodedPlanes * page_.words_, 0);
  // An empty range is stored as a start above its end, so the min and max in Place work from the
  // first write on.
  dirty_.assign(size_t{2 * kGroups} * 2 * kDecodedPlanes, {UINT32_MAX, 0});
}

// Also creates the lines in between that have no ink, so the vectors have no gaps. New arrays
// start at zero. The index is already below lineLimit_, since AddSwath drops anything further down
// before it reaches the buffer.
void HeadDataDecoder::AddLinesThrough(int64_t index) {
  auto& rows = page_.rows_;
  while (static_cast<int64_t>(rows.size()) <= index) {
    rows.push_back(
        std::make_unique<uint64_t[]>(static_cast<size_t>(kDecodedPlanes) * page_.words_));
    page_.repeats_.emplace_back();
    page_.heldBytes_ += size_t{kDecodedPlanes} * page_.words_ * sizeof(uint64_t);
  }
}

// The 32 pixels can straddle two words, so they are split into a low and a high part. Combine is
// needed even within one swath, because both rows of a pair can print the same nozzle, plane and
// pixel.
inline void HeadDataDecoder::Place(size_t slot, int64_t first, uint64_t states) {
  const uint32_t words = page_.words_;
  const size_t slots = dirty_.size();
  auto& [from, to] = dirty_[slot];
  // `states` has ink only on pixels 0 .. width - 1 of the line.
  const int64_t word = first >= 0 ? first / 32 : (first - 31) / 32;
  const int shift = static_cast<int>(2 * (first - word * 32));
  const uint64_t low = states << shift;
  // An aligned position needs its own case, because a shift by 64 is undefined.
  const uint64_t high = shift == 0 ? 0 : states >> (64 - shift);
  // No upper bound is needed: ink lies only on pixels of the line, so a non-zero low part cannot
  // be past its last word.
  if (low != 0 && word >= 0) {
    const auto w = static_cast<uint32_t>(word);
    uint64_t& at = swathLines_[w * slots + slot];
    at = Combine(at, low);
    from = std::min(from, w);
    to = std::max(to, w + 1);
  }
  if (high != 0 && word + 1 < words) {
    const auto w = static_cast<uint32_t>(word + 1);
    uint64_t& at = swathLines_[w * slots + slot];
    at = Combine(at, high);
    from = std::min(from, w);
    to = std::max(to, w + 1);
  }
}

void HeadDataDecoder::MergeSwath(int64_t rowBase) {
  const uint32_t words = page_.words_;
  const size_t slots = dirty_.size();
  // The lines this swath inked, and the words of them it wrote.
  struct Inked {
    size_t slot;
    int64_t index;
    int plane;
    uint32_t from, to;
    uint64_t* page;
  };
  std::vector<Inked> inked;
  int64_t last = -1;
  uint32_t lo = UINT32_MAX, hi = 0;
  for (size_t slot = 0; slot < slots; ++slot) {
    const auto [from, to] = dirty_[slot];
    if (from >= to) continue;
    // Undoes the slot number nozzle * kDecodedPlanes + plane. Plane 4 comes only from head B, so
    // the plane also tells which head's line shift applies.
    const int plane = static_cast<int>(slot % kDecodedPlanes);
    const size_t nozzle = slot / kDecodedPlanes;
    const int64_t index = rowBase + static_cast<int64_t>(nozzle) * geometry_.passCount +
                          slotLine_[plane == 4 ? 1 : 0];
    inked.push_back({slot, index, plane, from, to, nullptr});
    last = std::max(last, index);
    lo = std::min(lo, from);
    hi = std::max(hi, to);
  }
  if (inked.empty()) return;
  // The rows must exist before the loop below takes pointers into them.
  AddLinesThrough(last);
  for (Inked& line : inked) {
    line.page = page_.rows_[static_cast<size_t>(line.index)].get() +
                static_cast<size_t>(line.plane) * words;
  }
  // 64 words of every line at a time: the swath's words lie together word by word, the page's
  // line by line.
  constexpr uint32_t kSpan = 64;
  for (uint32_t w0 = lo; w0 < hi; w0 += kSpan) {
    for (const Inked& line : inked) {
      const uint32_t end = std::min(w0 + kSpan, line.to);
      for (uint32_t w = std::max(w0, line.from); w < end; ++w) {
        uint64_t* swath = swathLines_.data() + size_t{w} * slots;
        const uint64_t add = swath[line.slot];
        if (add == 0) continue;
        // Clearing each word as it is merged leaves the buffer blank for the next swath without
        // wiping all of it.
        swath[line.slot] = 0;
        uint64_t& page = line.page[w];
        // Must be taken before the page word changes. `add` already holds the whole swath's ink,
        // so two drops of the same swath on a pixel do not count as over-printing.
        const uint64_t again = NonZero(page) & NonZero(add);
        page = Combine(page, add);
        if (again == 0) continue;
        // Pixels inked by an earlier swath too.
        auto& repeats = page_.repeats_[static_cast<size_t>(line.index)];
        if (!repeats) {
          repeats = std::make_unique<uint8_t[]>(static_cast<size_t>(kDecodedPlanes) * page_.width_);
          page_.heldBytes_ += size_t{kDecodedPlanes} * page_.width_;
        }
        uint8_t* more =
            repeats.get() + static_cast<size_t>(line.plane) * page_.width_ + size_t{w} * 32;
        // Visits only the set bits, lowest first; half the bit position is the pixel within the
        // word.
        for (uint64_t bits = again; bits != 0; bits &= bits - 1) {
          uint8_t& count = more[std::countr_zero(bits) / 2];
          // The count is 0 only when the second swath arrives, so a pixel enters this statistic
          // once however often it is inked again.
          if (count == 0) ++stats_.overprintedPixels[line.plane];
          count = Saturate(count);
        }
      }
    }
  }
  for (const Inked& line : inked) dirty_[line.slot] = {UINT32_MAX, 0};
}

bool HeadDataDecoder::AddSwath(const uint8_t header[36], const uint8_t* data, size_t dataLength) {
  ++stats_.swaths;
  const uint8_t direction = header[2];
  // A bad header is only counted. Decoding goes on, and any direction byte other than 0 is taken
  // as reverse.
  if (direction > 1 || header[0] != 0 || header[1] != 0 || GetU16(header + 12) != 0 ||
      GetU16(header + 18) != 0 || GetU16(header + 24) != 0 || GetU16(header + 26) != 0) {
    ++stats_.badHeaders;
  }
  const bool reverse = direction != 0;
  const uint16_t advanceLines = GetU16(header + 16);
  const uint32_t advanceSteps = GetU32(header + 28);
  static_assert(kHeaderBytes == 36);

  if (data == nullptr || dataLength == 0) {
    ++stats_.emptySwaths;
    if (geometry_.linesPerStep > 0) {
      Advance(0, advanceSteps);
    } else if (ratioLines_ == 0 || ratioSteps_ == 0) {
      ++stats_.unknownAdvance;
    } else {
      // With 100 lines per 400 steps, an advance of 1000 steps adds 250 lines. The product is
      // formed in 64 bits, and a fraction of a line is dropped.
      advanced_ +=
          static_cast<int64_t>(static_cast<uint64_t>(advanceSteps) * ratioLines_ / ratioSteps_);
    }
    return true;
  }

  ++stats_.dataSwaths;
  // A ratio given by the geometry is kept. Otherwise each data swath with both values non-zero
  // replaces the learned ratio, and later empty swaths use the latest one.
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
    // The paper moves even when the data cannot be placed; otherwise all following swaths would
    // land too high.
    Advance(advanceLines, advanceSteps);
    return false;
  }
  if (page_.width_ == 0) SetWidth(rowStride * 4);
  const int64_t rowPixels = static_cast<int64_t>(rowStride) * 4;
  // A pixel must lie in this swath's row and on the page (whose width the first swath set).
  const int64_t pixelLimit = std::min<int64_t>(rowPixels, page_.width_);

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

  // firstLine_ was set to originLine at construction, so this equals the paper advanced so far, as
  // an index into the page's rows.
  const int64_t rowBase = geometry_.originLine + advanced_ - page_.firstLine_;
  // Rounds up so that an incomplete last column is still decoded, with its absent bytes read as
  // zero.
  const size_t columns = (dataLength + kColumnBytes - 1) / kColumnBytes;
  // 32 columns at a time: the same byte of each gives a field's 32 pixels on one line.
  for (size_t c0 = 0; c0 < columns; c0 += 32) {
    const size_t count = std::min<size_t>(32, columns - c0);
    const uint8_t* block = data + c0 * kColumnBytes;
    const size_t blockBytes = std::min<size_t>(dataLength - c0 * kColumnBytes, 32 * kColumnBytes);
    // The fast path reads eight bytes from each of 32 columns without checks, which is only
    // possible when the block is complete. A shorter last block goes byte by byte against
    // blockBytes.
    const bool whole = blockBytes == 32 * kColumnBytes;
    for (size_t b8 = 0; b8 < kColumnBytes; b8 += 8) {
      // Bytes b8 .. b8 + 7 of the block's columns: byte b8 + j of column c0 + k in byte k % 8 of
      // bytes[j][k / 8].
      uint64_t bytes[8][4] = {};
      if (whole) {
        for (size_t q = 0; q < 4; ++q) {
          uint64_t r[8];
          for (size_t k = 0; k < 8; ++k) {
            std::memcpy(&r[k], block + (q * 8 + k) * kColumnBytes + b8, 8);
            r[k] = LittleEndian(r[k]);
          }
          TransposeBytes(r);
          for (size_t j = 0; j < 8; ++j) bytes[j][q] = r[j];
        }
      } else {
        for (size_t k = 0; k < count; ++k) {
          for (size_t j = 0; j < 8; ++j) {
            const size_t at = k * kColumnBytes + b8 + j;
            if (at < blockBytes) bytes[j][k / 8] |= uint64_t{block[at]} << (8 * (k % 8));
          }
        }
      }
      for (size_t j = 0; j < 8; ++j) {
        const size_t b = b8 + j;
        const uint64_t* gathered = bytes[j];
        if ((gathered[0] | gathered[1] | gathered[2] | gathered[3]) == 0) continue;
        for (int field = 0; field < 4; ++field) {
          // The field of each column, column c0 + k in bits 2k, 2k + 1.
          uint64_t w = 0;
          for (int q = 0; q < 4; ++q) {
            // Takes the chosen field of eight columns, one per byte, and closes the gaps in three
            // steps to 4, 8 and then 16 adjoining bits. Four such groups fill the word.
            uint64_t y = (gathered[q] >> (2 * field)) & 0x0303030303030303ull;
            y = (y | (y >> 6)) & 0x000F000F000F000Full;
            y = (y | (y >> 12)) & 0x000000FF000000FFull;
            y = (y | (y >> 24)) & 0xFFFFull;
            w |= y << (16 * q);
          }
          if (w == 0) continue;
          const uint64_t nonZero = NonZero(w);
          // Code 10 is the one with its high bit set and its low bit clear. Taking it out here
          // means that in `drops` a high bit in w can only mean a large drop.
          const uint64_t invalid = (w >> 1) & ~w & kFieldLowBits;
          uint64_t drops = nonZero & ~invalid;
          stats_.invalidCodes += CountFields(invalid);
          const FieldTarget& t = targets_[b * 4 + static_cast<size_t>(field)];
          // The order of these tests decides where a drop is counted: no ink, outside the page,
          // dead nozzle, then printed. Each valid drop ends up in exactly one of these counters,
          // so a dead nozzle's drop off the page counts as outside.
          if (t.plane < 0) {
            stats_.dropsWithoutInk += CountFields(drops);
            continue;
          }
          if (drops == 0) continue;
          const int64_t index = rowBase + t.line;
          if (index < page_.released_ || index >= lineLimit_) {
            stats_.dropsOutsideRow += CountFields(drops);
            continue;
          }
          // Pixel of lane k: first + k forward, first - k in reverse.
          const int64_t i = static_cast<int64_t>(c0) - offset[t.headRow];
          // Example: with an offset of 345, column 400 forward is pixel 55. In reverse with an
          // offset of 20 and 2000 pixels in the row, it is 1999 - 380 = 1619. The lean moves the
          // nozzle the same way in both directions.
          const int64_t first = (reverse ? rowPixels - 1 - i : i) + t.skewShift;
          // Solves 0 <= pixel < pixelLimit for the lane number. Forward with first = -5, lanes 0
          // to 4 fall off the left edge and lo is 5; in reverse the pixel falls as the lane rises,
          // so the two limits swap roles.
          const int64_t lo = reverse ? first - pixelLimit + 1 : -first;
          const int64_t hi = reverse ? first + 1 : pixelLimit - first;
          const uint64_t onRow =
              LaneMask(std::clamp<int64_t>(lo, 0, 32), std::clamp<int64_t>(hi, 0, 32));
          stats_.dropsOutsideRow += CountFields(drops & ~onRow);
          drops &= onRow;
          if (drops == 0) continue;
          if (t.dead) {
            stats_.dropsOnDeadNozzles += CountFields(drops);
            continue;
          }
          stats_.drops[t.plane] += CountFields(drops);
          // 01 small -> state 1, 11 large -> state 2.
          const uint64_t large = (w >> 1) & drops;
          uint64_t states = (drops & ~large) | (large << 1);
          int64_t start = first;
          // In reverse, lane 0 is the rightmost pixel. Place expects pixels rising from its start,
          // so the fields are turned round and the start moves to the leftmost one.
          if (reverse) {
            states = ReverseFields(states);
            start = first - 31;
          }
          Place(size_t{t.nozzle} * kDecodedPlanes + static_cast<size_t>(t.plane), start, states);
        }
      }
    }
  }
  // The merge uses the position from before this swath's own advance, because the paper moves only
  // after the swath is printed.
  MergeSwath(rowBase);
  Advance(advanceLines, advanceSteps);
  return true;
}

void HeadDataDecoder::Advance(uint16_t lines, uint32_t steps) {
  if (geometry_.linesPerStep > 0) {
    // Keeps the exact sum and rounds only the total, so errors do not build up. Three advances of
    // 0.3 lines give 0, 1 and 1; rounding each one alone would never move the paper.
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
  // Each channel is scaled by a factor that depends only on the ink and its coverage, so the order
  // of the inks does not matter. Cyan with value 1 on white leaves red at 170 and green and blue
  // at 255.
  const double a = value / 3.0;
  base.r = base.r * (1 - a) + base.r * ink.r / 255.0 * a;
  base.g = base.g * (1 - a) + base.g * ink.g / 255.0 * a;
  base.b = base.b * (1 - a) + base.b * ink.b / 255.0 * a;
}

uint8_t ToByte(double v) {
  // Limiting comes before the rounding: 255 + 0.5 still truncates to 255.
  return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5);
}

// The colours a pixel can take: the four colour planes' values (black in bits 0-1, cyan 2-3,
// magenta 4-5, yellow 6-7) on white paper, and the white plane's value on the dark background.
struct PageColours {
  uint8_t colour[256][3];
  uint8_t white[4][3];
};

const PageColours& Colours() {
  // All mixes are worked out once, so drawing a row needs only table lookups and no floating-point
  // work per pixel.
  static const PageColours colours = [] {
    static const Rgb kInk[4] = {{0, 0, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
    const Rgb kDark{32, 32, 48};
    PageColours c{};
    for (unsigned v = 0; v < 256; ++v) {
      Rgb paper{255, 255, 255};
      for (int p = 0; p < 4; ++p) Cover(paper, kInk[p], static_cast<uint8_t>((v >> (2 * p)) & 3));
      c.colour[v][0] = ToByte(paper.r);
      c.colour[v][1] = ToByte(paper.g);
      c.colour[v][2] = ToByte(paper.b);
    }
    for (unsigned v = 0; v < 4; ++v) {
      const double a = v / 3.0;
      c.white[v][0] = ToByte(kDark.r + (255 - kDark.r) * a);
      c.white[v][1] = ToByte(kDark.g + (255 - kDark.g) * a);
      c.white[v][2] = ToByte(kDark.b + (255 - kDark.b) * a);
    }
    return c;
  }();
  return colours;
}

}  // namespace

void PixelColours(const uint8_t values[kDecodedPlanes], uint8_t colour[3], uint8_t white[3]) {
  const PageColours& c = Colours();
  unsigned v = 0;
  // The bit order must match the index built in Colours and in RenderPageRow, or the planes would
  // swap colours.
  for (int p = 0; p < 4; ++p) v |= (values[p] & 3u) << (2 * p);
  std::memcpy(colour, c.colour[v], 3);
  std::memcpy(white, c.white[values[4] & 3], 3);
}

// `rgb` must have room for PagePictureWidth() * 3 bytes; every one of them is written, so the
// buffer can be reused between rows.
void RenderPageRow(const DecodedPage& page, int64_t l, uint8_t* rgb) {
  const PageColours& c = Colours();
  const uint32_t w = page.Width();
  const uint64_t* row = page.LineAt(l);
  const size_t words = page.words_;
  uint8_t* whiteRgb = rgb + static_cast<size_t>(w + kPageGap) * 3;
  // A freed line or one outside the page is drawn as a line without ink.
  if (row == nullptr) {
    for (uint32_t x = 0; x < w; ++x) {
      std::memcpy(rgb + size_t{x} * 3, c.colour[0], 3);
      std::memcpy(whiteRgb + size_t{x} * 3, c.white[0], 3);
    }
  } else {
    for (uint32_t x0 = 0; x0 < w; x0 += 32) {
      const size_t word = x0 / 32;
      const uint64_t k = row[word], cy = row[words + word], m = row[2 * words + word];
      const uint64_t y = row[3 * words + word], wh = row[4 * words + word];
      // The last word may be only partly used when the width is not a multiple of 32.
      const uint32_t n = std::min<uint32_t>(32, w - x0);
      for (uint32_t i = 0; i < n; ++i) {
        const unsigned s = 2 * i;
        const unsigned v = static_cast<unsigned>(((k >> s) & 3) | ((cy >> s) & 3) << 2 |
                                                 ((m >> s) & 3) << 4 | ((y >> s) & 3) << 6);
        std::memcpy(rgb + size_t{x0 + i} * 3, c.colour[v], 3);
        std::memcpy(whiteRgb + size_t{x0 + i} * 3, c.white[(wh >> s) & 3], 3);
      }
    }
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
  // Allocated before setjmp, so that a jump back from a libpng error does not skip the buffer's
  // construction or destruction.
  std::vector<uint8_t> line(static_cast<size_t>(imageWidth) * 3);
  // libpng reports errors by jumping back here, with a non-zero result; this branch then frees its
  // structures and closes the file for every failure in the calls below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);  // the fastest: a page may be as wide as the paper
  png_set_IHDR(png, info, imageWidth, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);

  for (uint32_t y = 0; y < h; ++y) {
    RenderPageRow(page, page.FirstLine() + y, line.data());
    png_write_row(png, line.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may only reach the disk at this point, so a failed close counts as a failed
  // write.
  return std::fclose(file) == 0;
}

}  // namespace velmora
