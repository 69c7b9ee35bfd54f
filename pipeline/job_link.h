// What the job bracket needs of the printer link: start it, stop it, and run one job-control
// command. TransmitLink runs them on the transmit thread; tests plug in their own.
#pragma once

#include <cstdint>

#include "pipeline/print_job.h"

namespace velmora {

class JobLink {
 public:
  virtual ~JobLink() = default;
  // Opens the device and starts the transmit thread; a running link is kept. True on success.
  // Job thread or GUI thread.
  virtual bool LinkStart(PrintJob& job) = 0;
  // Stops the transmit thread and closes the device. Job thread or GUI thread.
  virtual void LinkStop(PrintJob& job) = 0;
  // Hands a job-control command (kCmdJobCreate, kCmdJobStart, kCmdJobEnd) to the transmit thread
  // and waits for its outcome. True on success. Job thread.
  virtual bool SendCommand(uint8_t command, PrintJob& job) = 0;
};

// The link of the transmit thread (link/transmit.h): LinkStart, LinkStop and SendCommand there.
class TransmitLink final : public JobLink {
 public:
  bool LinkStart(PrintJob& job) override;
  void LinkStop(PrintJob& job) override;
  bool SendCommand(uint8_t command, PrintJob& job) override;
};

// The link in use. Any thread; nullptr until one is installed.
JobLink* ActiveLink();
// Installs `link` (nullptr removes it). Call while no job runs.
void SetActiveLink(JobLink* link);

}  // namespace velmora
