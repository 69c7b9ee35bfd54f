// Pass masks, feathering and head data: turns the pass-buffer rows that one carriage pass covers
// into head data, in the staging buffer or straight in the swath slot it is sent from.
//
// Head data is organised by pixel column: column X occupies bytes X * 1600 .. X * 1600 + 1599 of
// pStaging; a column holds 100 groups of 16 bytes (bytes 0..3 head A first nozzle slot, one byte
// per lane 0..3; 4..7 head A second slot; 8..11 and 12..15 the same for head B). Within a lane
// byte: bits 0-1 first row half 0, bits 2-3 first row half 1, bits 4-5 second row half 0, bits
// 6-7 second row half 1. Drop codes: 01 small, 11 large.
//
// Nozzle rows 0..3 run downward in a column (nozzle 0 in group 99), rows 4..7 upward (nozzle 0 in
// group 0). Row pairs r / 7 - r share a lane: rows 0,7 -> 0; 2,5 -> 1; 1,6 -> 2; 3,4 -> 3; the
// "first" rows are 0, 5, 1, 4. Head A prints planes 0..3 (two rows each), head B prints plane 4
// (white) with all eight rows.
//
// Choices where the printer's rules leave room:
// - A plane whose colour code first occurs in rows 4..7 of head A's colour sequence (not in rows
//   0..3) is skipped, like a plane whose code is missing: its pair partner would carry another
//   ink.
// - Plane 4 without doubleHead takes its rows from pRowOut (the same rows as the colours), so the
//   white pixels are printed by head B in the same pass and consumed like every other pixel.
// - The random tables come from a small linear congruential generator seeded with the local
//   time in seconds (through the injectable clock).
//
// Threads: FeatherSetup runs inside the print base setup (transmit thread, while the job thread
// waits for the "Job create" reply). Everything else runs on the thread that builds passes (the
// job thread, or the GUI thread for test prints); a sweep hands its band tasks to the pass workers
// and waits for them. Each operation works only on the PrintJob it is given; the feathering table
// is one process-wide table, filled per job by FeatherSetup.
#pragma once

#include <cstdint>

#include "pipeline/print_job.h"

namespace velmora {

constexpr uint32_t kHeadColumnBytes = 1600;
constexpr uint32_t kNozzlesPerRow = 400;
constexpr uint16_t kMaxFeatherRows = 355;

// Where the drop of one nozzle lands: byte offset into the head data and the shift of its 2-bit
// code within that byte.
struct HeadDataSpot {
  uint32_t offset;
  uint8_t shift;
};

// The byte and bits of (head B or A, nozzle row 0..7, nozzle 0..399, column). Any thread.
HeadDataSpot HeadSpot(bool headB, uint8_t row, uint16_t nozzle, uint32_t column);

// Lane 0..3 of a nozzle row, and whether the row is the first row of its pair. Any thread.
uint8_t RowLane(uint8_t row);
bool IsFirstRow(uint8_t row);

// The colour code plane 0..3 looks for in head A's colour sequence (3, 0, 1, 2). Any thread.
uint8_t PlaneColourCode(uint8_t plane);

// Rows of the feathered band for a feathering level: 0..100 -> 0..200, 101..255 -> 201..355.
uint16_t FeatherRowsFor(uint8_t featherLevel);

// featherRows from featherLevel (0..100 -> 0..200, 101..255 -> 201..355), the feathering table and
// the random tables randomHalf / randomEighth. Thread of the print base setup.
void FeatherSetup(PrintJob& job);

// Entry T[band][bandRow][x] of the feathering table filled by the last FeatherSetup: 1 = the
// feather band row `bandRow` prints pixel x in a pass whose passIndex mod 4 is `band`. Rows at or
// beyond featherRows are 0; x is taken mod 10 * featherRows. Pass-building thread.
uint8_t FeatherTableBit(uint32_t band, uint32_t bandRow, uint32_t x);

// The head B lanes that fire in pass `passNumber` for a white ink rate in percent: bit i enables
// lane group i (rows 0, 7, 5, 2, 1, 6, 4, 3). Any thread.
uint8_t WhiteMaskFor(uint8_t whiteRate, uint32_t passNumber);

// whiteMask = WhiteMaskFor(whiteRate, passNumber). Pass-building thread, before the planes.
void SetWhiteMask(PrintJob& job);

// Sets laneRow, laneOffset and lanePtr for plane colourIndex in the direction `reverse`: for
// planes 0..3 group 0 is the first row, group 1 the second; for plane 4 groups 0..7 are the lane
// groups of head B. Each group's lanePtr[g][0] and [g][1] are the write positions of nozzle 0 in
// half 0 and half 1 (equal at the start). Returns false when the plane is not printed in this
// pass (its code is not in rows 0..3 of head A, or a row would land outside the head data).
// Pass-building thread.
bool MapPlaneToRows(PrintJob& job);

// ORs the colour bars of plane colourIndex (colourBarBytes wide) for all 400 nozzles into the head
// data, mirrored in a reverse pass. Needs MapPlaneToRows. Pass-building thread.
void DrawColourBars(PrintJob& job);

// ORs nozzles 0 .. stepLines - 1 of plane colourIndex into the head data and clears every pixel
// of those rows in the pass buffer; counts dots of planes 0..3 in dotCount. Needs MapPlaneToRows.
// Pass-building thread.
void PlaceMainBand(PrintJob& job);

// ORs the pixels of nozzles stepLines .. 399 that the feathering table lets through (and clears
// only those); nothing when featherRows is 0. Needs MapPlaneToRows. Pass-building thread.
void PlaceFeatherBand(PrintJob& job);

// One plane of a pass: MapPlaneToRows, DrawColourBars, MapPlaneToRows, PlaceMainBand,
// PlaceFeatherBand. Uses colourIndex, reverse, passIndex, whiteMask, pRowOut (planes 0..3, and
// plane 4 without doubleHead) and pRowOutB (plane 4 with doubleHead); ORs into pStaging.
// Pass-building thread.
void BuildPlanePass(PrintJob& job);

// All colour planes of a pass in one sweep over the head data, with the same result as setting,
// for p = 0 .. colourCount - 1, colourIndex = p, pRowOut = row passStartRow of pass buffer p,
// pRowOutB = row passStartRow - layerDelayLines + headBVerticalOffset of pass buffer p (with
// doubleHead), and calling BuildPlanePass. Much faster for wide images: every head-data column
// is written while it is in cache. Leaves colourIndex, pRowOut and pRowOutB as that loop would.
// Needs whiteMask set for the pass. Pass-building thread.
void BuildPassPlanes(PrintJob& job);

// BuildPassPlanes with the head data stored into out[0, bytes) instead of ORed into pStaging:
// every byte of that range is written (bytes no plane prints are cleared), so `out` needs no
// clearing beforehand; it must hold swathBufferSize bytes. The nozzle bands run on the pass
// workers (pipeline/pass_workers.h). Pass-building thread.
void BuildPassPlanesInto(PrintJob& job, uint8_t* out, size_t bytes);

}  // namespace velmora
