// The job dispatcher and the bracket every job runs around its line loop.
//
// A print-file job: RunPrintFile starts the link, opens the job log, writes the title line and
// runs the reader of the job's RIP; the reader calls JobStart, feeds its lines, flushes and calls
// JobEnd. A calibration pattern job calls JobStart/JobEnd itself (fileJob 0), and JobEnd then
// flushes and stops the link too. The link is reached only through ActiveLink().
#pragma once

#include <cstdint>

#include "pipeline/print_job.h"

namespace velmora {

// Runs one print-file job on `job` (already cleared and filled from the dialog): 0 when the job
// ran, successfully or not; 1 when the link could not be started (no log is opened then).
// Job thread.
uint32_t RunPrintFile(PrintJob& job);

// Connects, sends "Job create" (the printer's reply runs the print base setup) and "Job start",
// and for a print file records the resolutions in the local settings file. False at the first
// failing step; the caller then skips its line loop but still calls JobEnd.
// Job thread (GUI thread for calibration prints).
bool JobStart(PrintJob& job);

// Flushes (pattern jobs), waits until every swath is sent, sends job end, stops the link (pattern
// jobs) and frees the job's buffers. Safe after a failed JobStart. Always true.
// Job thread (GUI thread for calibration prints).
bool JobEnd(PrintJob& job);

}  // namespace velmora
