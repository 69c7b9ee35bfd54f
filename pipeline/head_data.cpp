// Plane-to-row mapping, white mask and the per-plane steps of a pass.
#include "pipeline/head_data.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "pipeline/head_data_kernel.h"

namespace velmora {

using head_data::kFirstRowOfLane;
using head_data::kLaneGroupRow;
using head_data::kSecondRowOfLane;
using head_data::PlaneLayout;
using head_data::RowPlacement;

namespace {

// Symmetric, so rows r and 7 - r read the same entry; LayoutPlane relies on this when it takes 7 -
// r as the partner row. Changing one entry means changing its mirror too.
constexpr uint8_t kLaneOfRow[8] = {0, 2, 1, 3, 3, 1, 2, 0};
constexpr uint8_t kPlaneCode[4] = {3, 0, 1, 2};
constexpr uint32_t kGroupBytes = 16;
constexpr uint32_t kLastGroup = 99;

// Column of a row's first pixel in print order.
int32_t RowColumn(const PrintJob& job, uint8_t row, bool headB) {
  // A reverse pass mirrors the offsets around row 0: with rowOffset[0] = 20 and rowOffset[3] = 50,
  // row 3 starts at column 50 forward and at -30 plus bidirOffset in reverse. Negative results are
  // legal here; LayoutPlane turns them down.
  int32_t x = job.reverse ? int32_t{job.rowOffset[0]} - job.rowOffset[row] : job.rowOffset[row];
  if (job.reverse) x += job.bidirOffset;
  if (job.doubleHead) {
    if (headB) {
      x += job.reverse ? job.headBOffsetReverse : job.headBOffsetForward;
    } else {
      // Head B's offsets count from the same origin, so a head B offset of 10 puts both heads
      // level and a smaller one puts head B at lower columns.
      x += 10;
    }
  }
  return x;
}

RowPlacement Place(const PrintJob& job, uint8_t row, bool headB) {
  RowPlacement r;
  r.row = row;
  r.lane = kLaneOfRow[row];
  r.headB = headB;
  r.first = IsFirstRow(row);
  r.offset = RowColumn(job, row, headB);
  return r;
}

// Print-order pixel range of the row bytes [firstByte, endByte), mirrored in a reverse pass.
head_data::BarSegment BarRange(const PrintJob& job, uint64_t firstByte, uint64_t endByte,
                               uint8_t bits) {
  // A row byte holds four 2-bit pixels. With rowStride 100 the row is 400 pixels wide, and bytes
  // [2, 5) give pixels 8..20 forward and 380..392 in reverse; begin and end swap roles so that
  // begin stays the smaller.
  const int64_t width = int64_t{job.rowStride} * 4;
  head_data::BarSegment s;
  const int64_t a = static_cast<int64_t>(firstByte * 4);
  const int64_t b = static_cast<int64_t>(endByte * 4);
  s.begin = job.reverse ? width - b : a;
  s.end = job.reverse ? width - a : b;
  s.bits = bits;
  return s;
}

}  // namespace

uint8_t RowLane(uint8_t row) {
  return kLaneOfRow[row & 7];
}

bool IsFirstRow(uint8_t row) {
  row &= 7;
  return row == 0 || row == 5 || row == 1 || row == 4;
}

uint8_t PlaneColourCode(uint8_t plane) {
  return plane < 4 ? kPlaneCode[plane] : 0xFF;
}

// Nozzles m and m + 200 share a lane byte and differ only in `half`, which is swapped for lanes 1
// and 3. Example: head B, row 2, nozzle 203, column 0 gives lane 1, m = 3, k = 1, half 0, group
// 98, slot 0, so offset 98 * 16 + 0 + 1 + 8 = 1577 and shift 4.
HeadDataSpot HeadSpot(bool headB, uint8_t row, uint16_t nozzle, uint32_t column) {
  row &= 7;
  const uint8_t lane = kLaneOfRow[row];
  const uint32_t m = nozzle % 200u;
  const uint32_t k = m / 2;
  const bool lowHalf = nozzle < 200;
  const uint32_t half = (lane == 0 || lane == 2) ? (lowHalf ? 0 : 1) : (lowHalf ? 1 : 0);
  uint32_t group;
  uint32_t slot;
  if (row >= 4) {
    group = k;
    slot = m & 1;
  } else {
    group = kLastGroup - k;
    slot = (m & 1) ? 0 : 1;
  }
  HeadDataSpot spot;
  spot.offset = column * kHeadColumnBytes + group * kGroupBytes + slot * 4 + lane + (headB ? 8 : 0);
  spot.shift = static_cast<uint8_t>((IsFirstRow(row) ? 0 : 4) + half * 2);
  return spot;
}

// The set bits of `base` are the lane groups that stay silent. Rotating them by the pass number
// moves the gap on by one group per pass, so over eight consecutive passes at one rate each group
// fires equally often.
uint8_t WhiteMaskFor(uint8_t whiteRate, uint32_t passNumber) {
  const uint32_t k = passNumber % 8;
  const uint32_t w = whiteRate;
  if (w == 100) return 0xFF;
  if (w == 0) return 0x00;
  uint32_t base = 0;
  if (w < 28) {
    base = 0x7F;
  } else if (w < 40) {
    base = 0x3F;
  } else if (w < 52) {
    base = 0x1F;
  } else if (w < 64) {
    base = 0x0F;
  } else if (w < 76) {
    base = 0x07;
  } else if (w < 88) {
    base = 0x03;
  } else {
    return static_cast<uint8_t>(~(1u << k));
  }
  // Rate 30 in pass 3: base 0x3F rotated left by 3 is 0xF9, inverted 0x06, so groups 1 and 2 fire.
  // With k = 0 the right shift by 8 yields 0 and leaves base as it is.
  const uint32_t rotated = ((base << k) | (base >> (8 - k))) & 0xFF;
  return static_cast<uint8_t>(~rotated);
}

// Must precede the mapping of plane 4, because LayoutPlane copies the mask bits into `fires`; a
// later change does not reach a layout already made.
void SetWhiteMask(PrintJob& job) {
  job.whiteMask = WhiteMaskFor(job.whiteRate, job.passNumber);
}

namespace head_data {

// Allocated once, on the first call, and kept for the life of the process. A band out of range
// gets workspace 0, which it then shares with band 0.
SweepWorkspace& Workspace(uint32_t band) {
  static SweepWorkspace* const workspaces = [] {
    // Huge pages when the system has them: the sweep reads 400 ring rows per plane at a time.
    constexpr size_t kHugePage = size_t{2} << 20;
    constexpr size_t kBytes = sizeof(SweepWorkspace) * kWorkspaces;
    const size_t length = (kBytes + kHugePage - 1) / kHugePage * kHugePage;
    // One extra huge page is mapped so that a 2 MiB boundary with `length` bytes behind it is sure
    // to exist, wherever the mapping starts.
    void* p = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return new SweepWorkspace[kWorkspaces];
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    auto* first = reinterpret_cast<SweepWorkspace*>(aligned);
    for (uint32_t i = 0; i < kWorkspaces; ++i) new (first + i) SweepWorkspace;
    return first;
  }();
  return workspaces[band < kWorkspaces ? band : 0];
}

// Picks the rows, rejects what does not fit, then bounds the source and adds the bars. After a
// false return `print` is false, but the row fields may already be filled, so callers must test
// the result or `print` before using them.
bool LayoutPlane(const PrintJob& job, uint8_t plane, uint8_t* source, PlaneLayout& layout) {
  layout = PlaneLayout{};
  layout.plane = plane;
  if (plane > 4) return false;
  if (plane < 4) {
    const uint8_t code = kPlaneCode[plane];
    int found = -1;
    for (int r = 0; r < 8 && found < 0; ++r) {
      if (job.colourSequence[0][r] == code) found = r;
    }
    // A code missing from head A, or first met in rows 4..7, leaves the plane unprinted.
    if (found < 0 || found >= 4) return false;
    const auto r = static_cast<uint8_t>(found);
    const auto partner = static_cast<uint8_t>(7 - r);
    // The first row always goes into rows[0], whichever of the pair carries the code. Code found
    // in row 2: partner 5 is the first row, so rows[0] is row 5 and rows[1] is row 2, both in lane
    // 1.
    const uint8_t first = IsFirstRow(r) ? r : partner;
    const uint8_t second = IsFirstRow(r) ? partner : r;
    layout.rowCount = 2;
    layout.rows[0] = Place(job, first, false);
    layout.rows[1] = Place(job, second, false);
  } else {
    layout.rowCount = 8;
    for (int g = 0; g < 8; ++g) {
      layout.rows[g] = Place(job, kLaneGroupRow[g], true);
      layout.rows[g].fires = (job.whiteMask >> g) & 1;
    }
  }

  // Every row must land inside the head data, and its rows must fit the decoding window.
  const int64_t width = int64_t{job.rowStride} * 4;
  const int64_t columns = job.swathBufferSize / kHeadColumnBytes;
  int32_t lo = layout.rows[0].offset;
  int32_t hi = lo;
  for (int i = 0; i < layout.rowCount; ++i) {
    lo = std::min(lo, layout.rows[i].offset);
    hi = std::max(hi, layout.rows[i].offset);
  }
  // One row out of range drops the whole plane; nothing is clipped. With 400 pixels and a buffer
  // of 1000 columns, the largest offset allowed is 600.
  if (lo < 0 || hi + width > columns || hi - lo > head_data::kMaxRowSpread) return false;

  layout.print = true;
  layout.source = source;
  layout.nozzleStride = size_t{job.passCount} * job.rowStride;
  // Nozzles whose rows lie wholly inside the plane's pass buffer.
  const uint8_t* buffer = job.pPassBuffer[plane];
  // A null source or one outside the buffer leaves sourceNozzles at 0, while the plane still
  // counts as printed.
  if (source != nullptr && buffer != nullptr && job.rowStride != 0 && layout.nozzleStride != 0) {
    const size_t bufferBytes = size_t{job.passCount} * job.rowStride * 4000;
    if (source >= buffer && source < buffer + bufferBytes) {
      const size_t first = static_cast<size_t>(source - buffer);
      const size_t room = bufferBytes - first;
      // The last nozzle needs only its own row, not a full stride. With passCount 4 and rowStride
      // 100, a source 100000 bytes before the end gives (100000 - 100) / 400 + 1 = 250 nozzles.
      const size_t rows =
          room < job.rowStride ? 0 : (room - job.rowStride) / layout.nozzleStride + 1;
      layout.sourceNozzles = static_cast<uint32_t>(std::min<size_t>(rows, kNozzlesPerRow));
    }
  }

  // Bars stand side by side: with 5 bytes each, plane 2 covers bytes 10..15, pixels 40..60. White
  // quarter q lies over the range of colour plane q.
  const uint64_t bar = job.colourBarBytes;
  if (bar > 0) {
    if (plane < 4) {
      // Small drops on both rows: code 01 for the first and for the second row.
      layout.bars[0] = BarRange(job, plane * bar, (plane + 1) * bar, 0x05);
      layout.barCount = 1;
    } else {
      // Large drops; quarter q is printed by the head B rows of lane q.
      for (uint8_t q = 0; q < 4; ++q) {
        layout.bars[q] = BarRange(job, q * bar, (q + 1) * bar, static_cast<uint8_t>(0x10 << q));
      }
      layout.barCount = 4;
    }
  }
  return true;
}

void Sweep(PrintJob& job, const PlaneLayout* planes, size_t count, SweepParts parts) {
  uint8_t* const out = parts.out != nullptr ? parts.out : job.pStaging;
  if (out == nullptr) return;
  // With no plane to print, an overwritten target must still be cleared, since its old content is
  // undefined to the caller; an ORed target is left as it is.
  if (count == 0) {
    if (parts.overwrite) std::memset(out, 0, parts.outBytes);
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  // The processor is asked once and the answer kept. All three features are tested because the
  // fast sweep is built from instructions of each.
  static const bool bmi2 = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
                           __builtin_cpu_supports("avx2");
  if (bmi2) {
    SweepBmi2(job, planes, count, parts);
    return;
  }
#endif
  SweepGeneric(job, planes, count, parts);
}

}  // namespace head_data

namespace {

// Clears the rows and pointers first, so a skipped plane shows row 0xFF and null pointers, not
// those of the plane mapped before it.
void PublishLayout(PrintJob& job, const PlaneLayout& layout) {
  for (auto& r : job.laneRow) r = 0xFF;
  job.laneOffset[0] = 0;
  job.laneOffset[1] = 0;
  for (auto& group : job.lanePtr) {
    for (auto& p : group) p = nullptr;
  }
  if (!layout.print) return;
  for (int g = 0; g < layout.rowCount; ++g) {
    const RowPlacement& r = layout.rows[g];
    job.laneRow[g] = r.row;
    job.laneOffset[g] = static_cast<uint16_t>(r.offset);
    // The same place HeadSpot gives for nozzle 0: rows 0..3 start in group 99, slot 1, which is 99
    // * 16 + 4 = 1588 bytes into the column; rows 4..7 start at group 0, slot 0.
    uint8_t* start = job.pStaging == nullptr
                         ? nullptr
                         : job.pStaging + size_t(r.offset) * kHeadColumnBytes + r.lane +
                               (r.headB ? 8 : 0) + (r.row < 4 ? kLastGroup * kGroupBytes + 4 : 0);
    job.lanePtr[g][0] = start;
    job.lanePtr[g][1] = start;
  }
}

// A row before the buffer's start gives null. A row past its end is not caught here but by the
// range test in LayoutPlane.
uint8_t* PassRow(const PrintJob& job, uint8_t plane, int64_t row) {
  if (plane >= 5 || job.pPassBuffer[plane] == nullptr || row < 0) return nullptr;
  return job.pPassBuffer[plane] + static_cast<size_t>(row) * job.rowStride;
}

// Publishes also when the plane is not printed, so the job's lane fields match the current plane
// either way.
bool MapCurrentPlane(PrintJob& job, PlaneLayout& layout) {
  const uint8_t plane = job.colourIndex;
  uint8_t* source = plane == 4 && job.doubleHead ? job.pRowOutB : job.pRowOut;
  const bool print = head_data::LayoutPlane(job, plane, source, layout);
  PublishLayout(job, layout);
  return print;
}

void SweepCurrentPlane(PrintJob& job, head_data::SweepParts parts) {
  PlaneLayout layout;
  if (!MapCurrentPlane(job, layout)) return;
  head_data::Sweep(job, &layout, 1, parts);
}

}  // namespace

bool MapPlaneToRows(PrintJob& job) {
  PlaneLayout layout;
  return MapCurrentPlane(job, layout);
}

void DrawColourBars(PrintJob& job) {
  if (job.colourBarBytes == 0) return;
  SweepCurrentPlane(job, {true, false, false});
}

void PlaceMainBand(PrintJob& job) {
  SweepCurrentPlane(job, {false, true, false});
}

void PlaceFeatherBand(PrintJob& job) {
  // Returns before mapping, so the lane fields keep what the previous step published.
  if (job.featherRows == 0) return;
  SweepCurrentPlane(job, {false, false, true});
}

void BuildPlanePass(PrintJob& job) {
  // The same as mapping, bars, mapping again, main band and feather band one after the other:
  // the steps touch disjoint pixels and OR disjoint bits, so one sweep does them all.
  SweepCurrentPlane(job, {true, true, job.featherRows > 0});
}

namespace {

void SweepPass(PrintJob& job, head_data::SweepParts parts) {
  PlaneLayout layouts[5];
  size_t count = 0;
  const uint8_t planes = std::min<uint8_t>(job.colourCount, 5);
  // Computed in 64 bits so that it can go below zero: start row 30, delay 40 and vertical offset 5
  // give -5, which PassRow turns into null.
  const int64_t rowB = int64_t{job.passStartRow} - job.layerDelayLines + job.headBVerticalOffset;
  for (uint8_t p = 0; p < planes; ++p) {
    job.colourIndex = p;
    job.pRowOut = PassRow(job, p, job.passStartRow);
    if (job.doubleHead) job.pRowOutB = PassRow(job, p, rowB);
    PlaneLayout layout;
    if (MapCurrentPlane(job, layout)) layouts[count++] = layout;
  }
  // An overwriting sweep runs even with no plane, so that Sweep clears the target.
  if (count > 0 || parts.overwrite) head_data::Sweep(job, layouts, count, parts);
}

}  // namespace

void BuildPassPlanes(PrintJob& job) {
  SweepPass(job, {true, true, job.featherRows > 0});
}

void BuildPassPlanesInto(PrintJob& job, uint8_t* out, size_t bytes) {
  // Without this test a null target would make Sweep fall back to pStaging.
  if (out == nullptr) return;
  // Limits only the clearing length for an oversized target. LayoutPlane checks columns against
  // swathBufferSize, not `bytes`, which is why `out` must hold the full size.
  bytes = std::min<size_t>(bytes, job.swathBufferSize);
  SweepPass(job, {true, true, job.featherRows > 0, out, true, bytes});
}

}  // namespace velmora
