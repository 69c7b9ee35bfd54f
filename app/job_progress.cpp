/*
 * Derives the progress figures of a job from its line counters and formats them as text.
 * JobProgressText calls ComputeJobProgress, so the text and a caller's progress bar follow the
 * same rules; a translation has its own simpler percentage.
 */
#include "app/job_progress.h"

#include <algorithm>
#include <cstdio>

#include "pipeline/print_job.h"

namespace velmora {

JobProgress ComputeJobProgress(const PrintJob& job) {
  const uint32_t c = job.copies;
  const uint32_t l = job.imageLines;
  const uint32_t d = job.copiesPrinted;
  const uint32_t q = job.printedLinesInCopy;
  const uint32_t g = job.copyGapLines;
  const uint32_t yRes = job.yResolution;
  JobProgress p;

  if (yRes != 0) {
    if (job.seamless == 0) {
      // Each finished copy counts with its gap: 1000 lines, gap 100, 2 copies done and 500 lines
      // into the third are 2700 lines, 190.5 mm at 360 per inch.
      p.doneMm = static_cast<double>(static_cast<uint32_t>((g + l) * d + q)) * 25.4 / yRes;
    } else {
      // Seamless copies have no gap between them, so the gap is taken off once. Until that many
      // lines are printed the result is negative and is shown as 0.
      p.doneMm = static_cast<double>(static_cast<uint32_t>(l * d + q)) * 25.4 / yRes -
                 static_cast<double>(g) * 25.4 / yRes;
      if (p.doneMm < 0) p.doneMm = 0;
    }
  }

  if (l != 0 && c != 0) {
    const uint32_t whole = c * l;
    if (whole + g < q) {
      p.percent = 100;
    } else if (job.seamless == 0) {
      p.percent = static_cast<double>(static_cast<uint32_t>((g + l) * d + q)) * (100.0 / whole);
    } else {
      // Unsigned arithmetic as the counters are kept; a gap larger than the printed lines wraps
      // to a huge value, which the clamp below turns into 100 — so take the signed difference.
      const double lines = static_cast<double>(q) + static_cast<double>(l) * d - g;
      p.percent = lines * (100.0 / whole);
    }
  } else if (c == 0 && job.printLengthMm != 0) {
    p.percent = p.doneMm * 100.0 / job.printLengthMm;
  }
  // Gap lines count as done but are not part of `whole`, so the raw figure can pass 100.
  p.percent = std::clamp(p.percent, 0.0, 100.0);
  // After the last copy d + 1 would be one too many: 3 of 3 done shows 3, not 4. A print by length
  // shows 0.
  p.copyShown = std::min(d + 1, c);
  return p;
}

std::string JobProgressText(const PrintJob& job, bool chinese) {
  const JobProgress p = ComputeJobProgress(job);
  char text[256];
  const char* format = chinese ? "Copys:%d/%d\r\n%0.2f%%\r\n已完成%0.2f/%0.2f米\r\n"
                               : "Copys:%d/%d\r\n%0.2f%%\r\nFinish %0.2fM/%0.2fM\r\n";
  std::snprintf(text, sizeof text, format, static_cast<int>(p.copyShown),
                static_cast<int>(job.copies), p.percent, p.doneMm / 1000,
                static_cast<double>(job.printLengthMm) / 1000);
  const uint32_t xRes = job.xResolution;
  const uint32_t yRes = job.yResolution;
  // The divisor takes two line bits per pixel: 5760 bits at 360 per inch are 203.2 mm, cut to 203.
  // An unknown resolution gives 0 instead of a division by zero.
  const int widthMm = xRes ? static_cast<int>(job.lineBits * 25.4 / (xRes * 2)) : 0;
  const int lengthMm = yRes ? static_cast<int>(job.imageLines * 25.4 / yRes) : 0;
  char size[64];
  std::snprintf(size, sizeof size, "%dmm X %dmm", widthMm, lengthMm);
  return std::string(text) + size;
}

std::string TranslationProgressText(uint32_t linesDone, uint32_t totalLines) {
  if (totalLines == 0) return "Translate : 0%";
  const float percent = static_cast<float>(static_cast<double>(linesDone) * 100.0 / totalLines);
  char text[64];
  std::snprintf(text, sizeof text, "Translate : %0.2f%%", percent);
  return text;
}

}  // namespace velmora
