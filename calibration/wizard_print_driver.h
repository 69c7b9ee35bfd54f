// The calibration printer of the program: the windows' prints over the test-print driver
// (calibration/test_print.h) and the wizard test images (calibration/test_images.h).
//
// Threads: the print worker of the calibration window that starts the print; one print at a
// time, while no print job runs (the windows are modal over the main window).
#pragma once

#include <cstdint>

#include "calibration/wizard_prints.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"

namespace velmora::calibration {

class PipelineCalibrationPrinter final : public CalibrationPrinter {
 public:
  // Prints on `job` with the parameters read into `block`; `ripKind` is the main window's RIP
  // selection.
  PipelineCalibrationPrinter(PrintJob& job, PrinterParameters& block, uint8_t ripKind)
      : job_(job), block_(block), ripKind_(ripKind) {}

  bool PrintNozzleCheck(HeadBoxes heads) override;
  bool PrintVerticality(HeadBoxes heads, bool rightToLeft) override;
  bool PrintTestPattern(uint8_t patternKind) override;
  bool PrintVerticalAxis(uint8_t passIndex, int32_t step, int32_t fine) override;
  bool PrintBidirSingleHead(uint8_t resolutionIndex, int32_t value, int32_t fine) override;
  bool PrintHeadGapHorizontal(uint8_t resolutionIndex, int32_t forward, int32_t reverse,
                              uint8_t direction) override;
  bool PrintHeadGapVertical(uint8_t passIndex, int32_t value) override;
  bool PrintBidirTwoHead(uint8_t resolutionIndex, int32_t value, int32_t fine) override;
  bool PrintComprehensive(uint8_t resolutionIndex, uint8_t passIndex) override;

 private:
  PrintJob& job_;
  PrinterParameters& block_;
  const uint8_t ripKind_;
};

}  // namespace velmora::calibration
