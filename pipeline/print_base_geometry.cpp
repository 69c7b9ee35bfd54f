// The image, width and paper-feed geometry of the print base setup.
#include <algorithm>
#include <cstdint>

#include "base/byte_order.h"
#include "link/log.h"
#include "pipeline/head_data.h"
#include "pipeline/print_base.h"

namespace velmora {

// Sets the stepLines that FeedGeometry multiplies by, so it has to run first. A refused image
// leaves the step and round fields as they were.
bool ImageGeometry(PrintJob& job) {
  if (job.colourCount != 5) return false;
  if (job.bitsPerPixel != 2) {
    Log(job, "图像位模式异常:%d!=%d", job.bitsPerPixel, 2);
    return false;
  }
  if (job.patternJob && !job.keepFeathering) {
    job.featherLevel = 0;
    job.featherRows = 0;
    Log(job, "无羽化模式(%d)!", 1);
  } else {
    FeatherSetup(job);
  }

  const uint32_t p = job.passCount;
  const uint32_t f = job.featherRows;
  if (p == 0 || f + p >= kNozzlesPerRow) return false;  // no resolution checked, or no band left
  const uint32_t k = (kNozzlesPerRow - f - p) / p;
  // One more than a multiple of p, so with several passes successive ones start at different
  // remainders modulo p. With 400 nozzles, f = 0 and p = 4, k is 99, the step 397 lines and a
  // round of 20 passes 7940 rows.
  job.stepLines = static_cast<uint16_t>(k * p + 1);
  job.historyRows = static_cast<uint16_t>(2000 * p);
  job.roundPasses = static_cast<uint16_t>(5 * p);
  job.roundRows = static_cast<uint16_t>(job.stepLines * 5 * p);
  job.roundAdvanceRows = job.roundRows;

  Log(job, "羽化模式:%d-%d,swathH:%d, Pass:%d", job.stepLines, f, job.roundRows, p);
  const uint64_t widthMm =
      uint64_t{job.lineBits} * 254 / (uint64_t{job.xResolution} * job.bitsPerPixel * 10);
  const uint64_t heightMm = uint64_t{job.imageLines} * 254 / (uint64_t{job.yResolution} * 10);
  Log(job, "图像%dx%d(%dmmx%dmm),分辨率:%dx%d, MaxC:%d,Bitn:%d, Pass:%d", job.lineBits,
      job.imageLines, static_cast<int>(widthMm), static_cast<int>(heightMm), job.xResolution,
      job.yResolution, job.colourCount, job.bitsPerPixel, p);

  job.roundRowsFilled = 0;
  // BeginPass clears this once feedTotal exceeds layerDelayLines plus 400.
  job.firstPasses = 1;
  for (auto& c : job.dotCount) c = 0;
  return true;
}

// Both words convert at 254/6000 mm per unit, the start word counting in fours. A travel word of
// 48000 gives 2032 mm and a start word of 300 reserves 50 + 160 mm, leaving 1822. The limit is
// stored even when the image is then refused.
bool CheckMaxWidth(PrintJob& job, const uint8_t* block) {
  const uint32_t travelWord = GetU32(block + 192);
  const uint32_t startWord = GetU16(block + 116);
  const uint64_t travel = travelWord != 0 ? uint64_t{travelWord} * 254 / 6000 : 2150;
  const uint64_t reserve = uint64_t{startWord} * 1016 / 6000 + 160;
  const uint64_t maxWidth = travel > reserve ? travel - reserve : 0;
  job.maxPrintWidthMm = static_cast<uint16_t>(std::min<uint64_t>(maxWidth, UINT16_MAX));
  Log(job, "最大打印范围:%d mm - %d-%d", job.maxPrintWidthMm, travelWord, startWord * 4);

  if (job.bitsPerPixel == 0 || job.xResolution == 0) return false;
  // Compared at full width: an image thousands of metres wide must not pass as a narrow one.
  const uint64_t width =
      uint64_t{job.lineBits} / job.bitsPerPixel * 254 / (uint64_t{job.xResolution} * 10);
  if (width > job.maxPrintWidthMm) {
    Log(job, "图像宽:%d(%dmm > %dmm)\n", job.lineBits, static_cast<int>(width),
        job.maxPrintWidthMm);
    return false;
  }
  return true;
}

bool FeedGeometry(PrintJob& job) {
  const int p = job.passCount;
  const int span = job.doubleHead ? (400 - int{job.headBVerticalOffset}) : 400;
  // Rounded down to a multiple of the pass count: 400 rows in 3 passes give 399. Zero passes give
  // 0, which the check below refuses.
  const float nominal = p > 0 ? static_cast<float>(span / p * p) : 0.0f;
  // A zero or negative span (head B offset beyond the head) cannot be fed either.
  if (job.yResolution == 0 || job.feedCalibration == 0 || !(nominal > 0.0f)) {
    Log(job, "步进计量输入值异常:%d-%d", job.yResolution, job.feedCalibration);
    return false;
  }
  job.stepsPerLine =
      51200.0 / (static_cast<double>(job.yResolution) * job.feedCalibration) * 253.99999187200024;

  const double spanSteps = job.stepsPerLine * nominal;
  const auto spanLow = static_cast<uint16_t>(static_cast<int64_t>(spanSteps));
  // The correction applies to the whole span and is then spread over its lines: 10 steps per line
  // over 400 lines plus 20 gives 4020, or 10.05 per line.
  const auto corrected = static_cast<uint16_t>(spanLow + job.feedCorrection);
  const float perLine = static_cast<float>(corrected / nominal);
  const float tenths = perLine * static_cast<float>(job.stepLines) * 10.0f;
  // Rounds on the first decimal only: 10.05 steps times 397 lines is 3989.85, x is 39898, and its
  // last digit 8 lifts 3989 to 3990.
  const auto x = static_cast<int64_t>(tenths);
  job.stepMotorSteps = static_cast<uint16_t>(x / 10 + (x % 10 >= 5 ? 1 : 0));
  return true;
}

}  // namespace velmora
