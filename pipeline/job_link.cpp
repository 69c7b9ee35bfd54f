/*
 * Keeps the process-wide link pointer in an atomic, without owning the object, and forwards
 * TransmitLink's calls to the free functions of the same names.
 */
#include "pipeline/job_link.h"

#include <atomic>

#include "link/command_packet.h"
#include "link/transmit.h"

namespace velmora {

namespace {
std::atomic<JobLink*> gLink{nullptr};
}

JobLink* ActiveLink() {
  return gLink.load();
}
void SetActiveLink(JobLink* link) {
  gLink.store(link);
}

bool TransmitLink::LinkStart(PrintJob& job) {
  // The qualified name is needed: a plain LinkStart(job) would find this member and recurse.
  return velmora::LinkStart(job);
}
void TransmitLink::LinkStop(PrintJob& job) {
  velmora::LinkStop(job);
}
bool TransmitLink::SendCommand(uint8_t command, PrintJob& job) {
  return velmora::SendCommand(command, job);
}

}  // namespace velmora
