// Internal interface of the head-data sweep: the plane layout that the mapping step derives from
// the job, and the sweep that decodes pass-buffer rows and writes whole head-data columns.
//
// The sweep walks the head data column by column in tiles, once for each of three sweep tasks that
// cover one or two of the five nozzle bands, so that each task completes whole 64-byte lines of
// every column. For every plane it decodes the rows of the band's nozzles a little ahead of the
// columns being written into a small per-plane ring (one byte per nozzle pair and pixel), then
// assembles the 16-byte groups of 16 columns at a time from the ring, transposing in registers,
// gathers a tile's lines and writes them out (stored, streamed into a swath slot, or ORed into the
// staging buffer). Every head-data byte is written once, and the decoded pixels stay in cache
// between decoding and use. The tasks share no rows, counters or lines and run on the pass
// workers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/print_job.h"

namespace velmora::head_data {

// Rows of head A that print a colour pair, by lane: first row and second row.
constexpr uint8_t kFirstRowOfLane[4] = {0, 5, 1, 4};
constexpr uint8_t kSecondRowOfLane[4] = {7, 2, 6, 3};
// Rows of head B in lane-group order (bit i of whiteMask enables kLaneGroupRow[i]).
constexpr uint8_t kLaneGroupRow[8] = {0, 7, 5, 2, 1, 6, 4, 3};

// One nozzle row that prints a plane.
struct RowPlacement {
  uint8_t row = 0;   // 0..7
  uint8_t lane = 0;  // 0..3
  bool headB = false;
  bool first = false;  // first row of its pair (bits 0-3 of the lane byte)
  bool fires = true;   // white rows: enabled by whiteMask (colour bars always fire)
  int32_t offset = 0;  // head-data column of the row's first pixel in print order
};

// Bar of a plane: print-order pixel range and the ring bits it sets.
struct BarSegment {
  int64_t begin = 0;
  int64_t end = 0;
  uint8_t bits = 0;
};

// Everything the sweep needs about one plane in one pass.
struct PlaneLayout {
  bool print = false;
  uint8_t plane = 0;
  uint8_t rowCount = 0;        // 2 for colours, 8 for white
  RowPlacement rows[8];        // colours: [0] first row, [1] second row
  uint8_t* source = nullptr;   // row of nozzle 0 in the pass buffer
  size_t nozzleStride = 0;     // bytes from one nozzle's row to the next (P x rowStride)
  uint32_t sourceNozzles = 0;  // nozzles whose rows lie inside the pass buffer
  BarSegment bars[4];
  uint8_t barCount = 0;
};

// The parts of a plane's pass that a sweep places.
struct SweepParts {
  bool bars = false;
  bool mainBand = false;
  bool featherBand = false;
  // Where the head data goes: nullptr for pStaging (ORed into it). With `overwrite` the columns the
  // sweep covers are stored, not ORed, and every other byte of out[0, outBytes) is cleared, so the
  // target needs no clearing beforehand.
  uint8_t* out = nullptr;
  bool overwrite = false;
  size_t outBytes = 0;
};

// Fills `layout` for plane `plane` of the pass described by `job` (reverse, offsets, colour
// sequence, whiteMask, doubleHead, colourBarBytes) with its rows taken from `source`. Returns
// false when the plane is not printed.
bool LayoutPlane(const PrintJob& job, uint8_t plane, uint8_t* source, PlaneLayout& layout);

// The ring of a plane holds kRingPixels pixels of the band's nozzle pairs in blocks of 64 pixels;
// a block keeps its rows together, each followed by the first 32 pixels of the next block, so
// that 32 pixels can be loaded from any position and the rows a group needs lie close together.
constexpr uint32_t kRingBlockPixels = 64;
constexpr uint32_t kRingBlocks = 16;
constexpr uint32_t kRingPixels = kRingBlockPixels * kRingBlocks;
constexpr uint32_t kRingRowBytes = kRingBlockPixels + 32;
// The sweep runs once per nozzle band: band b covers the groups 10b..10b+9 and 90-10b..99-10b,
// whose lane bytes need exactly the 40 nozzle pairs m, m + 200 for m in 20b..20b+19 and
// 180-20b..199-20b, so the rings of a band stay in the second-level cache.
constexpr uint32_t kBands = 5;
constexpr uint32_t kGroupsPerRun = 10;
constexpr uint32_t kBandPairs = 40;  // nozzle pairs (m, m + 200) of a band
// Largest column spread between the rows of one plane that the ring can hold.
constexpr int32_t kMaxRowSpread = 600;

// Working memory of the sweep, one per nozzle band (one sweep runs at a time): the band's rings and
// drop counters, and the tile buffer of a sweep task that starts with the band.
constexpr uint32_t kTileColumns = 64;
constexpr uint32_t kTileStride = 640;  // tile-buffer bytes per column
struct SweepWorkspace {
  alignas(64) uint8_t ring[5][kRingBlocks][kBandPairs][kRingRowBytes];
  alignas(64) uint8_t tile[kTileColumns * kTileStride];
  uint8_t smallDropCounter[5][400];
  uint8_t largeDropCounter[5][400];
};
constexpr uint32_t kWorkspaces = kBands;
SweepWorkspace& Workspace(uint32_t band = 0);

// Runs the sweep over `count` planes, its nozzle bands spread over the pass workers
// (pipeline/pass_workers.h). Pass-building thread; one sweep at a time.
void Sweep(PrintJob& job, const PlaneLayout* planes, size_t count, SweepParts parts);

// The sweep as compiled for processors with the bit-deposit and 256-bit vector instructions, and
// for any processor.
void SweepBmi2(PrintJob& job, const PlaneLayout* planes, size_t count, SweepParts parts);
void SweepGeneric(PrintJob& job, const PlaneLayout* planes, size_t count, SweepParts parts);

// Feathering table rows as bit strings of 10F + 64 bits (bit x = T[band][row][x mod 10F]).
const uint64_t* FeatherRowBits(uint32_t band, uint32_t bandRow);
uint32_t FeatherPeriod();  // 10F of the last setup (0 without feathering)

}  // namespace velmora::head_data
