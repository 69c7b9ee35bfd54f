#include "pipeline/print_job.h"

#include <new>

#include "link/usb_transport.h"

namespace velmora {

namespace {
// Zero-initialised at start-up: value-initialisation of a record without constructors.
PrintJob gJob{};
// Lines of the transport that belong to no job go to the process-wide job's log.
[[maybe_unused]] const bool gFallbackLogInstalled = (SetTransportFallbackLog(&gJob), true);
}  // namespace

PrintJob& CurrentJob() {
  return gJob;
}

void ClearJob(PrintJob& job) {
  // The record holds atomics, which cannot be assigned; end its lifetime and value-initialise a
  // new one in place, which zeroes every field.
  job.~PrintJob();
  new (&job) PrintJob{};
}

}  // namespace velmora
