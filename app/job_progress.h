// The progress texts of a running job and of a vent-hole translation, as the main window and the
// command-line front end show them.
#pragma once

#include <cstdint>
#include <string>

#include "pipeline/print_job.h"

namespace velmora {

struct JobProgress {
  double percent = 0;      // 0..100
  double doneMm = 0;       // printed length
  uint32_t copyShown = 0;  // the copy being printed, 1-based, never above `copies`
};

// Progress figures from the job's counters (copies, imageLines, copiesPrinted,
// printedLinesInCopy, copyGapLines, seamless, yResolution). A print by length (copies 0) has no
// copy count to divide by: its percentage is the printed length against printLengthMm. Any
// thread; the counters may change under it, which the next call corrects.
JobProgress ComputeJobProgress(const PrintJob& job);

// "Copys:%d/%d\r\n%0.2f%%\r\nFinish %0.2fM/%0.2fM\r\n" (or its Chinese form) followed by the size
// text "%dmm X %dmm". Any thread.
std::string JobProgressText(const PrintJob& job, bool chinese);

// "Translate : 0%" while the total is 0, else "Translate : %0.2f%%".
std::string TranslationProgressText(uint32_t linesDone, uint32_t totalLines);

}  // namespace velmora
