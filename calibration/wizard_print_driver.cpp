/*
 * Turns each print request of the calibration windows into one blocking call on the same job and
 * parameter block, adding the RIP selection fixed at construction. The staging-buffer patterns go
 * to RunTestPrint with a code and the page's choices. The image prints go to the velmora functions
 * of the same names, which take list indexes as they are and field values as text.
 */
#include "calibration/wizard_print_driver.h"

#include <string>

#include "calibration/test_images.h"
#include "calibration/test_print.h"

namespace velmora::calibration {
namespace {

// The windows read their fields as at most 7 characters, so the number's text reads back to
// the same value.
std::string Field(int32_t value) {
  // Leading zeros are dropped, so the text is never longer than what was typed: "-0012" arrives as
  // -12 and leaves as "-12".
  return std::to_string(value);
}

}  // namespace

bool PipelineCalibrationPrinter::PrintNozzleCheck(HeadBoxes heads) {
  // The braces fill TestPrintChoices by position (headA, headB, rightToLeft, ripKind), so
  // reordering that struct's fields would silently swap these choices.
  return RunTestPrint(job_, block_, velmora::kPatternNozzleCheck,
                      {heads.headA, heads.headB, false, ripKind_});
}

bool PipelineCalibrationPrinter::PrintVerticality(HeadBoxes heads, bool rightToLeft) {
  return RunTestPrint(job_, block_, velmora::kPatternVerticality,
                      {heads.headA, heads.headB, rightToLeft, ripKind_});
}

bool PipelineCalibrationPrinter::PrintTestPattern(uint8_t patternKind) {
  return RunTestPrint(job_, block_, patternKind, {false, false, false, ripKind_});
}

bool PipelineCalibrationPrinter::PrintVerticalAxis(uint8_t passIndex, int32_t step, int32_t fine) {
  // The velmora:: qualifier is required: inside the class the plain name finds this member
  // function and hides the namespace's one.
  return velmora::PrintVerticalAxis(job_, block_, {passIndex, Field(step), Field(fine)}, ripKind_);
}

bool PipelineCalibrationPrinter::PrintBidirSingleHead(uint8_t resolutionIndex, int32_t value,
                                                      int32_t fine) {
  return velmora::PrintBidirSingleHead(job_, block_, {resolutionIndex, Field(value), Field(fine)},
                                       ripKind_);
}

bool PipelineCalibrationPrinter::PrintHeadGapHorizontal(uint8_t resolutionIndex, int32_t forward,
                                                        int32_t reverse, uint8_t direction) {
  // Both gap fields are passed whichever direction is chosen; the direction follows as a value of
  // its own.
  return velmora::PrintHeadGapHorizontal(
      job_, block_, {resolutionIndex, Field(forward), Field(reverse), direction}, ripKind_);
}

bool PipelineCalibrationPrinter::PrintHeadGapVertical(uint8_t passIndex, int32_t value) {
  return velmora::PrintHeadGapVertical(job_, block_, {passIndex, Field(value)}, ripKind_);
}

bool PipelineCalibrationPrinter::PrintBidirTwoHead(uint8_t resolutionIndex, int32_t value,
                                                   int32_t fine) {
  return velmora::PrintBidirTwoHead(job_, block_, {resolutionIndex, Field(value), Field(fine)},
                                    ripKind_);
}

bool PipelineCalibrationPrinter::PrintComprehensive(uint8_t resolutionIndex, uint8_t passIndex) {
  return velmora::PrintComprehensive(job_, block_, {resolutionIndex, passIndex}, ripKind_);
}

}  // namespace velmora::calibration
