/*
 * Builds one plane of a pass a pixel at a time and ORs its drops into the staging buffer.
 * ReferencePlanePass first picks the head rows that print the plane and their column offsets, then
 * writes the colour bars, then walks the 400 nozzles, clearing the pixels it visits and placing
 * drops through Put and ReferenceSpot. Because drops are ORed in, pStaging has to be clear before
 * the first plane, and job.colourIndex has to name the plane before each call.
 */
#include "reference_head_data.h"

#include "pipeline/head_data.h"

namespace velmora::testing {

namespace {

int Lane(int row) {
  switch (row) {
    case 0:
    case 7:
      return 0;
    case 2:
    case 5:
      return 1;
    case 1:
    case 6:
      return 2;
    default:
      return 3;
  }
}

// Names one row of each pair r and 7 - r: 0, 1, 4 and 5 against 7, 6, 3 and 2. The first row uses
// the low four bits of the byte, its partner the high four.
bool First(int row) {
  return row == 0 || row == 5 || row == 1 || row == 4;
}

struct Row {
  int row;
  bool headB;
  int offset;
  bool fires;
};

int Offset(const PrintJob& job, int row, bool headB) {
  // In reverse the offsets are mirrored: with 300 for row 0 and 288 for row 1, row 1 moves to 300
  // - 288 = 12, plus bidirOffset.
  int x = job.reverse ? job.rowOffset[0] - job.rowOffset[row] : job.rowOffset[row];
  if (job.reverse) x += job.bidirOffset;
  if (job.doubleHead)
    x += headB ? (job.reverse ? job.headBOffsetReverse : job.headBOffsetForward) : 10;
  return x;
}

void Put(PrintJob& job, const Row& r, int nozzle, int64_t column, uint8_t code) {
  const RefSpot s = ReferenceSpot(r.headB, r.row, nozzle, static_cast<uint32_t>(column));
  job.pStaging[s.offset] |= static_cast<uint8_t>(code << s.shift);
}

int Pixel(const uint8_t* row, int64_t j) {
  return (row[j / 4] >> (6 - 2 * (j % 4))) & 3;
}
void ClearPixel(uint8_t* row, int64_t j) {
  row[j / 4] = static_cast<uint8_t>(row[j / 4] & ~(3 << (6 - 2 * (j % 4))));
}

}  // namespace

RefSpot ReferenceSpot(bool headB, int row, int nozzle, uint32_t column) {
  const int lane = Lane(row);
  const int m = nozzle % 200;
  const int k = m / 2;
  int half = nozzle < 200 ? 0 : 1;
  // Lanes 1 and 3 swap the nozzle halves: nozzle 200 gets shift 2 in row 0 but shift 0 in row 5.
  if (lane == 1 || lane == 3) half = 1 - half;
  int group;
  int slot;
  if (row >= 4) {
    group = k;
    slot = m % 2 == 0 ? 0 : 1;
  } else {
    group = 99 - k;
    slot = m % 2 == 0 ? 1 : 0;
  }
  RefSpot s;
  s.offset = column * 1600 + static_cast<uint32_t>(group * 16 + slot * 4 + lane + (headB ? 8 : 0));
  s.shift = static_cast<uint8_t>((First(row) ? 0 : 4) + 2 * half);
  return s;
}

void ReferencePlanePass(PrintJob& job, uint8_t* source) {
  const int plane = job.colourIndex;
  Row rows[8];
  int rowCount = 0;
  if (plane < 4) {
    const int code = plane == 0 ? 3 : plane - 1;
    int r = -1;
    for (int i = 0; i < 8 && r < 0; ++i) {
      if (job.colourSequence[0][i] == code) r = i;
    }
    if (r < 0 || r >= 4) return;
    // The pair's first row must come first in rows: a code found at row 2 gives a = 5 and b = 2.
    const int a = First(r) ? r : 7 - r;
    const int b = 7 - a;
    rows[0] = {a, false, Offset(job, a, false), true};
    rows[1] = {b, false, Offset(job, b, false), true};
    rowCount = 2;
  } else {
    const int order[8] = {0, 7, 5, 2, 1, 6, 4, 3};
    for (int g = 0; g < 8; ++g) {
      rows[g] = {order[g], true, Offset(job, order[g], true), ((job.whiteMask >> g) & 1) != 0};
    }
    rowCount = 8;
  }
  const int64_t width = int64_t{job.rowStride} * 4;
  const int p = job.passCount;

  // Colour bars, all 400 nozzles.
  const int64_t bar = job.colourBarBytes;
  if (bar > 0) {
    for (int n = 0; n < 400; ++n) {
      if (plane < 4) {
        for (int64_t j = plane * bar * 4; j < (plane + 1) * bar * 4; ++j) {
          const int64_t i = job.reverse ? width - 1 - j : j;
          for (int r = 0; r < 2; ++r) Put(job, rows[r], n, rows[r].offset + i, 1);
        }
      } else {
        for (int64_t j = 0; j < 16 * bar; ++j) {
          const int quarter = static_cast<int>(j / (4 * bar));
          const int64_t i = job.reverse ? width - 1 - j : j;
          for (int r = 0; r < 2; ++r) {
            const Row& row = rows[2 * quarter + r];
            Put(job, row, n, row.offset + i, 3);
          }
        }
      }
    }
  }

  for (int n = 0; n < 400; ++n) {
    const bool main = n < job.stepLines;
    if (!main && job.featherRows == 0) continue;
    uint8_t* row = source + static_cast<size_t>(n) * p * job.rowStride;
    // Both counters restart for each nozzle and wrap from 255 to 0, so a long row uses the random
    // tables again from the start.
    uint8_t c1 = 0;
    uint8_t c2 = 0;
    for (int64_t i = 0; i < width; ++i) {
      // Skipped before the pixel is cleared: a pixel the feather table denies stays in the buffer
      // for another pass.
      if (!main &&
          FeatherTableBit(job.passIndex % 4, n - job.stepLines, static_cast<uint32_t>(i)) == 0) {
        continue;
      }
      const int64_t j = job.reverse ? width - 1 - i : i;
      const int v = Pixel(row, j);
      ClearPixel(row, j);
      if (v == 0) continue;
      if (plane == 4) {
        for (int r = 0; r < rowCount; ++r) {
          if (rows[r].fires) Put(job, rows[r], n, rows[r].offset + i, 3);
        }
        continue;
      }
      job.dotCount[plane] += 1;
      if (v == 1) {
        Put(job, rows[job.randomEighth[c1] ? 0 : 1], n,
            (job.randomEighth[c1] ? rows[0] : rows[1]).offset + i, 1);
        ++c1;
      } else if (v == 2) {
        Put(job, rows[job.randomHalf[c2] ? 0 : 1], n,
            (job.randomHalf[c2] ? rows[0] : rows[1]).offset + i, 3);
        ++c2;
      } else {
        Put(job, rows[0], n, rows[0].offset + i, 3);
        Put(job, rows[1], n, rows[1].offset + i, 3);
      }
    }
  }
}

}  // namespace velmora::testing
