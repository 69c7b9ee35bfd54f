// The six wizard test prints: job preparation from the page's values and the common sequence
// around the generator.
#include "calibration/test_images.h"

#include "calibration/resolution_tables.h"
#include "link/log.h"
#include "link/usb_transport.h"
#include "pipeline/job_lifecycle.h"
#include "pipeline/rip_readers.h"

namespace velmora {

namespace {

// Equals WidthAt(450): 450 x 3000 / 254 = 5314, rounded down.
constexpr uint32_t kAxisWidth = 5314;  // pixels of the vertical axis and vertical gap images
// Two bits per pixel, padded to whole 32-bit words: (2 x 5314 + 31) >> 5 = 333 words, 1332 bytes.
constexpr uint32_t kAxisLineBytes = 1332;
constexpr uint16_t kAxisXResolution = 450;

// The geometry record of a test image, laid out like a raster file header.
struct ImageRecord {
  // The prints fill this record and RunSettings by position, so reordering fields silently changes
  // their values.
  uint16_t xResolution;
  uint16_t yResolution;
  uint32_t lineBytes;  // bytes per stored line as the record gives them (not used to print)
  uint32_t height;
  uint32_t width;
};

// How the print goes once the job has started.
struct RunSettings {
  uint8_t bidirectional;
  uint8_t fixedDirection;
  uint32_t swathLimit;
  const char* logLine;  // takes bidirOffset
  void (*generator)(PrintJob&);
};

// Pixels across 300 mm at x dpi, rounded down: 3000 / 254 is the width in inches, so 270 dpi gives
// 3188.
uint32_t WidthAt(uint16_t x) {
  return x * 3000u / 254u;
}
// A negative entry wraps into the byte: -3 becomes 253.
uint8_t LowByte(int32_t v) {
  return static_cast<uint8_t>(v & 0xFF);
}

// Steps 1 to 4: close the device, clear the job, take the RIP and the ids, read the parameters,
// open a log. False when the read fails.
bool BeginPrint(PrintJob& job, PrinterParameters& block, uint8_t ripKind) {
  ClosePrinterDevice(job);
  // Wipes the job, so everything a print sets, from the RIP kind to the page's values, has to be
  // assigned after this.
  ClearJob(job);
  job.patternJob = 1;
  job.ripKind = ripKind;
  SetUsbIds(job);
  // Fills the block that the two-head and comprehensive prints take their values from. On failure
  // the caller returns at once, before a log is opened or JobEnd is due.
  if (!ReadParameters(block, job)) return false;
  OpenJobLog(job);
  return true;
}

// Step 5 and the common part of step 6: the record into the job as a raster reader copies a file
// header.
void SetImage(PrintJob& job, const ImageRecord& r, uint8_t keepFeathering) {
  job.xResolution = r.xResolution;
  job.yResolution = r.yResolution;
  job.fileRowBytes = r.lineBytes;
  job.imageLines = r.height;
  job.colourCount = 5;
  job.bitsPerPixel = 2;
  job.lineBits = r.width * 2;
  // Lines to millimetres in integers, 25.4 mm per inch: 1801 lines at 600 dpi give 1801 x 254 /
  // 6000 = 76. The Y resolution must not be 0.
  job.printLengthMm = job.imageLines * 254u / (job.yResolution * 10u);
  job.patternJob = 1;
  job.keepFeathering = keepFeathering;
  job.lineFormat = kLineFormatParvex;
}

// Steps 7 and 8.
bool RunPrint(PrintJob& job, const RunSettings& s) {
  // The direction and swath settings are put in only after a successful start, but before the
  // generator hands over its first line.
  if (JobStart(job)) {
    job.bidirectional = s.bidirectional;
    job.fixedDirection = s.fixedDirection;
    job.swathLimit = s.swathLimit;
    Log(job, s.logLine, job.bidirOffset);
    s.generator(job);
  }
  // Runs after a failed start too, and the result is still true: callers learn only that the
  // parameters were read.
  JobEnd(job);
  return true;
}

// After (bits + 31) >> 3 this gives the same as ((bits + 31) >> 5) * 4: 7086 bits give 889,
// rounded down to 888.
uint32_t RoundDown4(uint32_t v) {
  return v & ~3u;
}

}  // namespace

int32_t PageFieldValue(const std::string& text) {
  // Blanks and the sign count towards the seven characters: two blanks followed by -12345 read as
  // -1234.
  const size_t n = text.size() < 7 ? text.size() : 7;
  size_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // Takes a single sign; a second one ends the number, so "--5" gives 0.
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int32_t value = 0;  // at most 7 digits: no overflow
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

bool PrintVerticalAxis(PrintJob& job, PrinterParameters& block, const VerticalAxisPage& page,
                       uint8_t ripKind) {
  if (!BeginPrint(job, block, ripKind)) return false;
  const uint16_t y = YResolutionByPassIndex(page.passIndex);
  SetImage(job, {kAxisXResolution, y, kAxisLineBytes, 3u * y + 1, kAxisWidth}, 1);
  // The values under test come from the page's text, not from the block just read, so they can be
  // tried before saving. The step is held unsigned, while the fine correction keeps its sign.
  job.feedCalibration = static_cast<uint32_t>(PageFieldValue(page.stepText));
  job.feedCorrection = PageFieldValue(page.fineText);
  return RunPrint(job, {0, 1, 20, "pattern 步进:%d", VerticalAxisImage});
}

bool PrintBidirSingleHead(PrintJob& job, PrinterParameters& block, const BidirPage& page,
                          uint8_t ripKind) {
  if (!BeginPrint(job, block, ripKind)) return false;
  const uint16_t x = XResolutionByIndex(page.resolutionIndex);
  const uint32_t width = WidthAt(x);
  // Rounds the row up to whole 32-bit words: 270 dpi has 3188 pixels, 6376 bits, hence 200 words
  // or 800 bytes.
  SetImage(job, {x, 600, ((2 * width + 31) >> 5) * 4, 1801, width}, 0);
  // The value keeps 16 bits here, but SaveBidirPage stores only its low byte, so 300 prints as 300
  // and is saved as 44.
  job.bidirOffset = static_cast<uint16_t>(PageFieldValue(page.valueText));
  job.bidirFine = LowByte(PageFieldValue(page.fineText));
  return RunPrint(job, {1, 0, 2, "pattern 步进:%d", BidirImage});
}

bool PrintHeadGapHorizontal(PrintJob& job, PrinterParameters& block,
                            const HeadGapHorizontalPage& page, uint8_t ripKind) {
  if (!BeginPrint(job, block, ripKind)) return false;
  const uint16_t x = XResolutionByIndex(page.resolutionIndex);
  const uint32_t width = WidthAt(x);
  SetImage(job, {x, 1200, RoundDown4((width + 31) >> 3), 3601, width}, 0);
  job.headCountIndex = 1;
  job.headBOffsetForward = LowByte(PageFieldValue(page.forwardText));
  job.headBOffsetReverse = LowByte(PageFieldValue(page.reverseText));
  // Only direction 1 selects fixed direction 1; any other value counts as 0. Bidirectional
  // printing stays off, so all passes run the same way.
  return RunPrint(job, {0, static_cast<uint8_t>(page.direction == 1 ? 1 : 0), 100,
                        "pattern 喷头拼接-水平:%d", HeadGapHorizontalImage});
}

bool PrintHeadGapVertical(PrintJob& job, PrinterParameters& block, const HeadGapVerticalPage& page,
                          uint8_t ripKind) {
  if (!BeginPrint(job, block, ripKind)) return false;
  const uint16_t y = YResolutionByPassIndex(page.passIndex);
  SetImage(job, {kAxisXResolution, y, kAxisLineBytes, 3u * y + 1, kAxisWidth}, 1);
  job.headCountIndex = 1;
  // Only the low byte is used, as in SaveHeadGapVerticalPage, so the print and the saved value
  // agree.
  job.headBVerticalOffset = LowByte(PageFieldValue(page.valueText));
  return RunPrint(job, {0, 1, 100, "pattern 喷头拼接-垂直:%d", HeadGapVerticalImage});
}

bool PrintBidirTwoHead(PrintJob& job, PrinterParameters& block, const BidirPage& page,
                       uint8_t ripKind) {
  if (!BeginPrint(job, block, ripKind)) return false;
  const uint8_t r = page.resolutionIndex;
  const uint16_t x = XResolutionByIndex(r);
  const uint32_t width = WidthAt(x);
  SetImage(job, {x, 1200, RoundDown4((2 * width + 31) >> 3), 2400, width}, 0);
  job.bidirOffset = static_cast<uint16_t>(PageFieldValue(page.valueText));
  job.bidirFine = LowByte(PageFieldValue(page.fineText));
  // The head gaps come from the block at this resolution index, so gaps typed on the earlier page
  // count only once they are saved.
  job.headBOffsetForward = block.headGapForward(r);
  job.headBOffsetReverse = block.headGapReverse(r);
  return RunPrint(job, {1, 0, 7, "pattern 步进:%d", BidirTwoHeadImage});
}

bool PrintComprehensive(PrintJob& job, PrinterParameters& block, const ComprehensivePage& page,
                        uint8_t ripKind) {
  if (!BeginPrint(job, block, ripKind)) return false;
  const uint8_t r = page.resolutionIndex;
  const uint8_t p = page.passIndex;
  const uint16_t x = XResolutionByIndex(r);
  const uint16_t y = YResolutionByPassIndex(p);
  const uint32_t width = WidthAt(x);
  SetImage(job, {x, y, ((2 * width + 31) >> 5) * 4, 3u * y + 1, width}, 0);
  // No typed values here: the fine step and vertical gap go by pass index, the horizontal gaps and
  // bidirectional value by resolution index. Swapping the two indexes would pick another setting's
  // calibration.
  job.feedCorrection = GetStepFine(block, p);
  job.headBVerticalOffset = block.headGapVertical(p);
  job.headBOffsetForward = block.headGapForward(r);
  job.headBOffsetReverse = block.headGapReverse(r);
  job.bidirOffset = block.bidirValue(r);
  return RunPrint(job, {1, 0, 10, "pattern 综合:%d", ComprehensiveImage});
}

}  // namespace velmora
