// The job thread of a print job that the main window starts: it copies the window's options into
// the job record, switches the window into its printing state, runs the job and gives the window
// its controls back.
#pragma once

#include <cstdint>

#include "pipeline/print_job.h"

namespace velmora {

// Thread entry. `request.hDialog` is the MainDialog that started the job; its job record is the
// one the job runs in. Returns 0 (the thread's exit code). Job thread.
uint32_t JobThread(JobRequest& request);

}  // namespace velmora
