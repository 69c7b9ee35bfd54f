// Line intake: image lines into the pass buffers, rounds of passes, and the final flush.
#include "pipeline/line_intake.h"

#include <algorithm>
#include <cstring>

#include "link/log.h"
#include "pipeline/print_base.h"
#include "pipeline/swath_queue.h"

namespace velmora {

namespace {

constexpr uint8_t kPlanes = 5;

bool RunRound(PrintJob& job) {
  for (uint32_t i = 0; i < job.roundPasses; ++i) {
    job.reverse = NextDirection(job);
    if (!BuildAndQueuePass(job)) return false;
  }
  ShiftPassBuffers(job);
  return true;
}

}  // namespace

// Each bidirectional call flips `reverse`, so it must run exactly once per pass; RunRound does
// that. The flip 1 - reverse relies on the value being 0 or 1.
uint8_t NextDirection(PrintJob& job) {
  if (job.bidirectional == 1) {
    job.reverse = static_cast<uint8_t>(1 - job.reverse);
  } else {
    job.reverse = job.fixedDirection;
  }
  return job.reverse;
}

// With historyRows 100 and roundAdvanceRows 40, rows 40..139 move to 0..99 and rows 100..199 are
// cleared. The cleared rows are what FlushLastSwaths works on after its first round, since it
// stores no new lines.
void ShiftPassBuffers(PrintJob& job) {
  const size_t total = PassBufferBytes(job);
  const size_t stride = job.rowStride;
  const size_t from = static_cast<size_t>(job.roundAdvanceRows) * stride;
  const size_t kept = static_cast<size_t>(job.historyRows) * stride;
  for (uint8_t* buffer : job.pPassBuffer) {
    if (buffer == nullptr) continue;
    // Rows roundAdvanceRows .. + historyRows - 1 move to the top; the ranges may overlap.
    if (from < total) std::memmove(buffer, buffer + from, std::min(kept, total - from));
    // Rows historyRows .. 2 x historyRows - 1 become empty again.
    if (kept < total) std::memset(buffer + kept, 0, std::min(kept, total - kept));
  }
}

bool LineIntake(PrintJob& job, uint8_t plane, uint32_t byteCount, const uint8_t* bytes) {
  // Tested before the buffers, so surplus lines count as success even when nothing is allocated.
  if (job.lineNumber >= job.imageLines) return true;
  if (job.buffersAllocated == 0) return false;
  if (plane >= kPlanes || plane >= job.colourCount) return true;

  // New lines go below the history rows: with 100 history rows and 5 rows filled, this line is row
  // 105. rowLeadBytes skips the space for colour bars and margin.
  const size_t row = static_cast<size_t>(job.historyRows) + job.roundRowsFilled;
  const size_t rowOffset = row * job.rowStride + job.rowLeadBytes;
  const size_t room = job.lineBytes;
  uint8_t* buffer = job.pPassBuffer[plane];
  // The bound uses the full lineBytes even for a shorter line. A line that fails the test is not
  // stored but still counts below; a short one leaves the rest of its row as it was.
  if (buffer != nullptr && bytes != nullptr && rowOffset + room <= PassBufferBytes(job)) {
    std::memcpy(buffer + rowOffset, bytes, std::min<size_t>(byteCount, room));
  }

  // Planes must arrive in order, the last one last: with five colours only plane 4 advances the
  // row, so planes 0..3 land in the same row.
  if (plane != job.colourCount - 1) return true;
  job.roundRowsFilled += 1;
  job.lineNumber += 1;

  if (job.roundRowsFilled >= job.roundRows) {
    if (!BuildRound(job)) return false;
    job.roundRowsFilled = 0;
  }
  return true;
}

bool BuildRound(PrintJob& job) {
  return RunRound(job);
}

bool FlushLastSwaths(PrintJob& job) {
  const int rounds = (job.featherLevel >= 70 || job.passCount >= 5) ? 4 : 3;
  Log(job, "Rip last swath %d-%d", job.lineNumber, job.imageLines);
  if (job.swathNumber.load() >= job.swathLimit) {
    job.passEmpty = 1;
    return true;
  }
  if (JobCancelled(job)) return true;
  if (job.buffersAllocated == 1) {
    for (int r = 0; r < rounds; ++r) {
      if (!RunRound(job)) return false;
    }
  }
  // Clears the pending state here so that the next copy does not start with empty steps left from
  // this one.
  job.swathPending = 0;
  job.emptySteps = 0;
  return true;
}

}  // namespace velmora
