// The bracket around every job's line loop: JobStart and JobEnd.
#include "pipeline/job_lifecycle.h"

#include "link/command_packet.h"
#include "link/log.h"
#include "params/local_settings.h"
#include "pipeline/job_link.h"
#include "pipeline/line_intake.h"
#include "pipeline/print_base.h"
#include "pipeline/print_job.h"
#include "pipeline/swath_queue.h"
#include "platform/clock.h"

namespace velmora {

namespace {

constexpr uint8_t kNoWaveformAdded = 3;

// The waveform check: this program adds no waveform at job start, so it always reports none and
// marks the ink selection accordingly.
bool CheckWaveform(PrintJob& job) {
  Log(job, "No Wave add");
  job.inkSelection.store(kNoWaveformAdded);
  return false;
}

}  // namespace

bool JobStart(PrintJob& job) {
  JobLink* link = ActiveLink();
  if (link == nullptr || !link->LinkStart(job)) return false;
  Log(job, "Connect");

  // The printer answers with its parameter block; the reply handling runs the print base setup,
  // and a failed setup makes the command fail.
  job.createWithdrawn = 0;
  if (!link->SendCommand(kCmdJobCreate, job)) {
    // Withdrawn for a stop before the printer accepted it: the printer holds no job.
    const uint32_t handOver = job.cmdSequence;
    if (handOver != 0 && job.cmdWithdrawn == handOver && job.buffersAllocated == 0) {
      job.createWithdrawn = 1;
    }
    return false;
  }
  Log(job, "Job create");

  job.inkSelection.store(0);
  job.waveReady = CheckWaveform(job) ? 1 : 0;
  if (job.waveReady == 0 && job.inkSelection.load() != kNoWaveformAdded) return false;

  if (!link->SendCommand(kCmdJobStart, job)) return false;
  Log(job, "Job start");

  if (job.patternJob == 0) StoreLastResolution(job.xResolution, job.yResolution);
  return true;
}

bool JobEnd(PrintJob& job) {
  JobLink* link = ActiveLink();
  // Without a printer job there is no queue to wait for (nor a cancel to wait for) and no job
  // to end.
  if (job.createWithdrawn == 0) {
    if (job.fileJob == 0) FlushLastSwaths(job);
    WaitQueueSent(job);
    if (link != nullptr) link->SendCommand(kCmdJobEnd, job);
  }
  if (job.fileJob == 0 && link != nullptr) link->LinkStop(job);
  FreeBuffers(job);
  const platform::LocalTime now = platform::Now();
  Log(job, "jobend: %d:%d:%d\n", now.hour, now.minute, now.second);
  return true;
}

}  // namespace velmora
