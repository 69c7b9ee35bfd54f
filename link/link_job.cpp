/*
 * Both tests only read the job's flags; a host cancel, a failed transmit thread or another error
 * stops a job without marking it cancelled.
 */
#include "link/link_job.h"

#include "base/error_texts.h"

namespace velmora {

bool JobCancelled(const LinkJob& job) {
  const uint8_t code = job.errorCode;
  return job.printerCancel == 1 || code == kErrorCantLink || code == kErrorPrinterUserCancel ||
         code == kErrorDeviceLinkFail;
}

bool JobMustStop(const LinkJob& job) {
  return job.hostCancel == 1 || job.printerCancel == 1 || job.errorCode != kErrorNone ||
         job.txFailed == 1;
}

}  // namespace velmora
