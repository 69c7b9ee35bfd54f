// The pipeline's answers to the link: the print base setup on the printer's block, the feed
// geometry on a new feed value, and the swath ring as the transmit thread's swath source.
#include "pipeline/print_base.h"
#include "pipeline/print_job.h"
#include "pipeline/swath_queue.h"

namespace velmora {

bool PrintJob::PrinterBlockReceived(const uint8_t* block, size_t length) {
  return Api_BuildPrintBase(*this, block, static_cast<uint32_t>(length));
}

void PrintJob::FeedCalibrationChanged() {
  FeedGeometry(*this);
}

Swath* PrintJob::TakeReadySwath() {
  return TakeReadySlot(*this);
}

void PrintJob::SwathSent(Swath& swath) {
  SetSwathState(&swath, kSwathFree);
}

}  // namespace velmora
