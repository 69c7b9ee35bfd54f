// RunTestPrint: prepares the job for a staging-buffer test print, opens the job on the printer,
// has the pattern drawn and closes the job.
#include "calibration/test_print.h"

#include <cmath>

#include "link/log.h"
#include "link/usb_transport.h"
#include "pipeline/job_lifecycle.h"
#include "pipeline/rip_readers.h"

namespace velmora {

bool RunTestPrint(PrintJob& job, PrinterParameters& block, uint8_t patternKind,
                  const TestPrintChoices& choices) {
  // Clearing the record must not lose an open device handle.
  ClosePrinterDevice(job);
  ClearJob(job);
  // The ids name the device the parameter read opens.
  SetUsbIds(job);
  if (!ReadParameters(block, job)) return false;

  job.swathLimit = 0xFFFFFFFF;
  job.xResolution = 300;
  job.yResolution = 900;
  job.patternKind = patternKind;
  job.colourCount = 5;
  job.bitsPerPixel = 2;
  job.lineBits = job.xResolution * 6000u / 254u;
  job.lineFormat = kLineFormatParvex;

  const bool drawn = patternKind == kPatternNozzleCheck || patternKind == kPatternVerticality;
  if (patternKind == kPatternNozzleCheck) {
    job.xResolution = 360;
    job.yResolution = 1800;
    job.lineBits = job.xResolution * job.bitsPerPixel * 5000u / 254u;
  } else if (patternKind == kPatternVerticality) {
    job.xResolution = 270;
    job.yResolution = 1800;
    job.lineBits = job.xResolution * job.bitsPerPixel * 3600u / 254u;
  }
  if (drawn) {
    // The page's boxes add heads; the printer's own selection stays.
    if (choices.headA) job.headLayout = static_cast<uint8_t>(job.headLayout | kHeadA);
    if (choices.headB) job.headLayout = static_cast<uint8_t>(job.headLayout | kHeadB);
  }

  job.passEmpty = 0;
  job.swathSpan = job.rowOffset[0];
  job.passFirstByte =
      (static_cast<uint32_t>(std::trunc(job.xResolution * 33 / 25.4)) >> 3) * job.bitsPerPixel;
  job.passEndByte = ((job.lineBits >> 3) + job.passFirstByte + 2u * job.swathSpan) >> 1;

  OpenJobLog(job);
  job.patternJob = 1;
  job.ripKind = choices.ripKind;

  if (JobStart(job)) {
    // The dot clock is set whenever the printer took the job; without it no column position of
    // the pattern could be computed, so nothing is drawn.
    if (job.dotClockDivB != 0) DrawTestPattern(job, patternKind, choices.rightToLeft);
  }
  return JobEnd(job);
}

void DrawTestPattern(PrintJob& job, uint8_t patternKind, bool rightToLeft) {
  if (patternKind == kPatternNozzleCheck) {
    NozzleCheckPattern(job);
  } else if (patternKind == kPatternVerticality) {
    VerticalityPattern(job, rightToLeft);
  }
}

}  // namespace velmora
