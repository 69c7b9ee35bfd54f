// The test prints that the calibration windows start, as one interface: the wizard pages and the
// calibration dialog hand their values to it and never build a print themselves.
//
// Each function runs one whole test print (job start, pattern or image, job end) and returns
// when the job has ended. The windows call it on a worker thread of their own while the window
// stays open and shows that it is printing (calibration/wizard_print_worker.h); only one print
// runs at a time, because every window that starts one is modal and locks its buttons meanwhile.
//
// Page values arrive as the window read them: edit fields as signed decimal numbers (at most 7
// characters of the text, text that is not a number as 0), list selections as indexes. Narrowing
// a value to the width of its job field (the low byte, for instance) is the print's business.
#pragma once

#include <cstdint>

namespace velmora::calibration {

// The head boxes "喷头A" and "喷头B" of the page that starts a staging-buffer print.
struct HeadBoxes {
  bool headA = false;
  bool headB = false;
};

class CalibrationPrinter {
 public:
  virtual ~CalibrationPrinter() = default;

  // Wizard step 1 (pages 135, 153): closes the device handle, then the test-print driver with
  // code 22 and the page's head boxes. Returns the driver's result.
  virtual bool PrintNozzleCheck(HeadBoxes heads) = 0;
  // Wizard step 2 (page 139): closes the device handle, then the driver with code 23, the head
  // boxes and the page's "R->L" choice (reverse passes). Returns the driver's result.
  virtual bool PrintVerticality(HeadBoxes heads, bool rightToLeft) = 0;
  // The calibration dialog's test-print buttons: the driver with `patternKind` (1, 6, 7, 9, 10,
  // 12, 16, 17). Returns the driver's result.
  virtual bool PrintTestPattern(uint8_t patternKind) = 0;

  // Wizard image prints; each returns false when the parameter block cannot be read, else true.
  // Vertical axis (page 144): pass index of the pass list, step field, fine field.
  virtual bool PrintVerticalAxis(uint8_t passIndex, int32_t step, int32_t fine) = 0;
  // Bidirectional on a one-head machine (page 143): resolution index, value field, fine field.
  virtual bool PrintBidirSingleHead(uint8_t resolutionIndex, int32_t value, int32_t fine) = 0;
  // Horizontal head gap (page 145): resolution index, L->R and R->L fields (both, whatever the
  // direction), direction 0 = L->R, 1 = R->L.
  virtual bool PrintHeadGapHorizontal(uint8_t resolutionIndex, int32_t forward, int32_t reverse,
                                      uint8_t direction) = 0;
  // Vertical head gap (page 146): pass index of the pass list, value field.
  virtual bool PrintHeadGapVertical(uint8_t passIndex, int32_t value) = 0;
  // Bidirectional on a two-head machine (page 157): resolution index, value field, fine field.
  virtual bool PrintBidirTwoHead(uint8_t resolutionIndex, int32_t value, int32_t fine) = 0;
  // Comprehensive print (page 154): resolution index and pass index (pass list of four).
  virtual bool PrintComprehensive(uint8_t resolutionIndex, uint8_t passIndex) = 0;
};

// The printer installed for the calibration windows, or nullptr: then each window prints through
// the test-print driver and the wizard test images on the process-wide job and block
// (calibration/wizard_print_driver.h). Any thread.
CalibrationPrinter* InstalledCalibrationPrinter();
// Installs `printer` (tests; nullptr: none). Call while no calibration window is open.
void SetCalibrationPrinter(CalibrationPrinter* printer);

}  // namespace velmora::calibration
