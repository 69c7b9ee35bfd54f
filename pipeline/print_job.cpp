#include "pipeline/print_job.h"

#include <new>

namespace velmora {

namespace {
// Zero-initialised at start-up: value-initialisation of a record without constructors.
PrintJob gJob{};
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

bool JobCancelled(const PrintJob& job) {
  const uint8_t code = job.errorCode;
  return job.printerCancel == 1 || code == 17 || code == 10 || code == 31;
}

bool JobMustStop(const PrintJob& job) {
  return job.hostCancel == 1 || job.printerCancel == 1 || job.errorCode != 0 || job.txFailed == 1;
}

}  // namespace velmora
