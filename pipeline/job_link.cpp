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

int TransmitLink::LinkStart(PrintJob& job) {
  return velmora::LinkStart(job) ? 1 : 0;
}
void TransmitLink::LinkStop(PrintJob& job) {
  velmora::LinkStop(job);
}
int TransmitLink::SendCommand(uint8_t command, PrintJob& job) {
  return velmora::SendCommand(command, job) ? 1 : 0;
}

}  // namespace velmora
