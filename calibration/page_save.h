// The Save step of the wizard pages without their windows: read the parameter block, snapshot it,
// store the page's fields into it and save by difference. The page shows the outcome ("Para.save
// ok" on kSaveDone, the range message when the fine value was refused).
//
// Threads: the GUI thread, while no job runs.
#pragma once

#include <cstdint>

#include "calibration/test_images.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"

namespace velmora {

struct PageSaveResult {
  bool read = false;            // the block was read; false: nothing stored, nothing shown
  bool fineRefused = false;     // vertical axis: the fine value lay outside -100..100, not stored
  int32_t fineValue = 0;        // the refused value, for the message
  uint8_t saved = kSaveFailed;  // kSaveNoChange, kSaveDone or kSaveFailed
};

// Page 144: stepValue = step field (low 16 bits); stepFine of the pass index = fine field when
// it lies in -100..100.
PageSaveResult SaveVerticalAxisPage(PrinterParameters& block, PrintJob& job,
                                    const VerticalAxisPage& page);
// Pages 143 and 157: bidirValue of the resolution index = low byte of the value field; the
// bidirectional fine value of the index (local settings slot and bidirFine) = low byte of the
// fine field.
PageSaveResult SaveBidirPage(PrinterParameters& block, PrintJob& job, const BidirPage& page);
// Page 145: headGapForward and headGapReverse of the resolution index = low bytes of the two
// fields (both, whatever the direction).
PageSaveResult SaveHeadGapHorizontalPage(PrinterParameters& block, PrintJob& job,
                                         const HeadGapHorizontalPage& page);
// Page 146: headGapVertical of the pass index = low byte of the value field.
PageSaveResult SaveHeadGapVerticalPage(PrinterParameters& block, PrintJob& job,
                                       const HeadGapVerticalPage& page);

}  // namespace velmora
