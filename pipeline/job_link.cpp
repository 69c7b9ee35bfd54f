#include "pipeline/job_link.h"

#include <atomic>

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

}  // namespace velmora
