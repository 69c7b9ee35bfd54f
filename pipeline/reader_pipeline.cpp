/*
 * Keeps one process-wide pointer to the operations the readers call, initially the real ones;
 * release store and acquire load let a reader see an installed table's contents.
 */
#include <atomic>

#include "pipeline/job_lifecycle.h"
#include "pipeline/line_intake.h"
#include "pipeline/rip_readers.h"

namespace velmora {

namespace {

constexpr ReaderPipeline kRealPipeline = {JobStart, JobEnd, LineIntake, FlushLastSwaths};
std::atomic<const ReaderPipeline*> gPipeline{&kRealPipeline};

}  // namespace

const ReaderPipeline& ReaderPipelineInUse() {
  return *gPipeline.load(std::memory_order_acquire);
}

// Only the pointer is kept, so the table must outlive its use.
void SetReaderPipeline(const ReaderPipeline* pipeline) {
  gPipeline.store(pipeline ? pipeline : &kRealPipeline, std::memory_order_release);
}

}  // namespace velmora
