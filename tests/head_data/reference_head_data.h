// A plain, pixel-by-pixel builder of one plane of a pass, written straight from the printer's
// head-data rules, to check the production sweep against.
#pragma once

#include <cstdint>

#include "pipeline/print_job.h"

namespace velmora::testing {

// Byte offset and bit shift of (head, row, nozzle, column) in the head data.
struct RefSpot {
  uint32_t offset;
  uint8_t shift;
};
RefSpot ReferenceSpot(bool headB, int row, int nozzle, uint32_t column);

// Builds plane job.colourIndex of the pass (bars, main band, feather band) into job.pStaging from
// `source` (the row of nozzle 0) and consumes the pixels it prints.
void ReferencePlanePass(PrintJob& job, uint8_t* source);

}  // namespace velmora::testing
