// The device side of the printer: cable and sessions, transfers, results.
#include "vprinter/virtual_printer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/clock.h"

namespace velmora::vprinter {

// committed_ is filled from config_, not from the moved-from argument, so config_ has to be
// declared before it in the class.
VirtualPrinter::VirtualPrinter(VirtualPrinterConfig config)
    : config_(std::move(config)), committed_(config_.parameters) {}

VirtualPrinter::~VirtualPrinter() {
  // A job still open is closed as abandoned, so its report is kept and, with an output directory,
  // written.
  Shutdown();
}

// ---- Cable and sessions ----

bool VirtualPrinter::PresentLocked(bool countAttempt) const {
  // Each counted call while unplugged is one attempt. With replugAfterAttempts 2 the first two
  // calls fail and the third plugs the cable in again; with 0 the first one does.
  if (plugged_) return true;
  if (!countAttempt) return false;
  if (config_.faults.replugAfterAttempts != kNeverReplug &&
      reopenAttempts_ >= config_.faults.replugAfterAttempts) {
    plugged_ = true;
    ++generation_;
    // Presence queries are const for the host; the cable fault records its own event.
    auto* self = const_cast<VirtualPrinter*>(this);
    // Recorded before CloseJob, so that the event is in the report of a job the restart ends.
    // Without restartOnReplug the job stays open and can go on.
    self->Event("replugged");
    if (config_.faults.restartOnReplug) {
      if (self->job_) self->job_->state = kStateIdle;
      self->CloseJob(JobOutcome::Restarted);
    }
    return true;
  }
  // Stops at the maximum, since wrapping to 0 would start the count again.
  if (reopenAttempts_ != UINT32_MAX) ++reopenAttempts_;
  return false;
}

bool VirtualPrinter::Present() const {
  std::lock_guard lock(mutex_);
  // Counts as an attempt only while no device is open, so asking during a session does not bring
  // the replug nearer.
  return PresentLocked(openDevices_ == 0);
}

uint32_t VirtualPrinter::PlugGeneration() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

bool VirtualPrinter::Plugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

bool VirtualPrinter::TryReopen() {
  std::lock_guard lock(mutex_);
  return PresentLocked(true);
}

void VirtualPrinter::Opened() {
  std::lock_guard lock(mutex_);
  ++openDevices_;
  ++sessions_;
  // Half a message, unread replies and a swath waiting for its data belong to the old connection
  // and would put the new one out of step. The job and its printed swaths are kept.
  assembler_.Reset();
  outbox_.clear();
  awaitingData_ = false;
  freshSession_ = true;
  // Any session opened while a job is open counts as a reconnect.
  if (PrinterJob* job = OpenJob()) {
    ++job->Report().totals.reconnects;
    Event("reconnected");
  }
}

void VirtualPrinter::Closed() {
  std::lock_guard lock(mutex_);
  if (openDevices_ > 0) --openDevices_;
}

// Takes no lock itself; TakeSwath calls it while BulkWrite holds the mutex. openDevices_ is left
// alone, because the session lasts until Closed.
void VirtualPrinter::PullCable() {
  plugged_ = false;
  reopenAttempts_ = 0;
  outbox_.clear();
  assembler_.Reset();
  awaitingData_ = false;
}

// ---- Transfers ----

bool VirtualPrinter::BulkWrite(uint32_t pipe, std::span<const uint8_t> data) {
  // Carried out of the locked block, so that the sleep does not hold up readers and queries.
  uint32_t pause = 0;
  {
    std::lock_guard lock(mutex_);
    if (!plugged_) return false;
    if (pipe != 0) {
      Record("pipe", "a write on pipe " + std::to_string(pipe) + ", pipe 0 expected");
      return false;
    }
    std::vector<ReceivedMessage> messages;
    std::vector<Violation> found;
    assembler_.Take(data, messages, found);
    Record(found);
    // One transfer may complete several messages or none. Faults found in putting them together
    // are recorded before the messages are handled.
    for (ReceivedMessage& message : messages) HandleMessage(message);
    if (config_.realtime) pause = pacingMs_;
    // Cleared without realtime too, so that time does not build up and fall on a later write.
    pacingMs_ = 0;
  }
  if (pause > 0) platform::SleepMs(pause);
  return true;
}

std::optional<std::vector<uint8_t>> VirtualPrinter::BulkRead(uint32_t pipe, size_t maxBytes) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return std::nullopt;
  if (pipe != 2) {
    Record("pipe", "a read on pipe " + std::to_string(pipe) + ", pipe 2 expected");
    return std::nullopt;
  }
  if (outbox_.empty()) {
    Record("read-without-reply", "the host reads with no reply pending");
    return std::nullopt;
  }
  // The packet stays queued, so a following read with enough room still gets it.
  if (maxBytes < kReplyPacketBytes) {
    Record("read-size", "a read of " + std::to_string(maxBytes) + " bytes, 128 expected");
    return std::nullopt;
  }
  const Packet& packet = outbox_.front();
  // Copied before pop_front, which ends the reference. One read returns one packet, so a longer
  // reply takes several reads.
  std::vector<uint8_t> bytes(packet.begin(), packet.end());
  outbox_.pop_front();
  return bytes;
}

void VirtualPrinter::QueueReply(std::vector<uint8_t> message) {
  // The sequence number advances once per reply; the packets of one reply are built with the same
  // one.
  for (const Packet& packet : BuildReplyPackets(message, replySequence_++))
    outbox_.push_back(packet);
}

void VirtualPrinter::QueueRawPacket(const Packet& packet) {
  outbox_.push_back(packet);
}

// ---- Records ----

void VirtualPrinter::Record(const std::vector<Violation>& found) {
  for (const Violation& v : found) Record(v.kind.c_str(), v.detail);
}

void VirtualPrinter::Record(const char* kind, std::string detail) {
  // Each fault goes into the full list and also into the open job's report or, without one, the
  // list outside jobs.
  violations_.push_back({kind, detail});
  if (PrinterJob* job = OpenJob()) {
    job->Report().violations.push_back({kind, std::move(detail)});
    ++job->Report().totals.violations;
  } else {
    outsideJobs_.push_back({kind, std::move(detail)});
  }
}

void VirtualPrinter::Event(const char* name) {
  // Without an open job the event is lost, so callers have to raise it before CloseJob.
  if (PrinterJob* job = OpenJob()) {
    job->Report().events.push_back({name, job->HighestPrinted(), platform::TickMs()});
  }
}

std::string VirtualPrinter::OutputBase(uint32_t jobNumber) {
  // A failure here does not throw; it shows when the files cannot be written.
  std::error_code ec;
  std::filesystem::create_directories(config_.outputDir, ec);
  char name[32];
  // Three digits are the least width: job 7 becomes job-007, job 1234 stays job-1234.
  std::snprintf(name, sizeof name, "job-%03u", jobNumber);
  return (std::filesystem::path(config_.outputDir) / name).string();
}

// Does nothing without an open job, so closing twice is harmless. The steps build on each other:
// page totals first, then the page file, then the report that names it, then the kept copy. job_
// itself stays set, so later replies and lookups can still use the closed job.
void VirtualPrinter::CloseJob(JobOutcome outcome) {
  PrinterJob* job = OpenJob();
  if (job == nullptr) return;
  job->closed = true;
  JobReport& report = job->Report();
  report.outcome = outcome;
  job->SummarisePage();
  if (!config_.outputDir.empty()) {
    const std::string base = OutputBase(report.jobNumber);
    if (job->StreamsPage()) {
      std::string why;
      // False with an empty reason means that there was nothing to write, which is not an error.
      if (job->FinishPage(&why)) {
        report.pagePath = base + ".png";
      } else if (!why.empty()) {
        report.pageError = why;
      }
    } else if (job->Decoder() && job->Decoder()->Page().LineCount() > 0) {
      report.pagePath = base + ".png";
      if (!WritePagePng(job->Decoder()->Page(), report.pagePath)) {
        report.pageError = report.pagePath + ": " + std::strerror(errno);
        // Removes what was partly written, after errno has been read, and the path is cleared so
        // that the report names no missing file.
        std::remove(report.pagePath.c_str());
        report.pagePath.clear();
      }
    }
    if (!report.pageError.empty()) outputFailures_.push_back(report.pageError);
    // Set before writing, so that the file holds its own path; cleared again if the write fails.
    report.reportPath = base + ".json";
    std::string why;
    if (!WriteReportFile(report, report.reportPath, &why)) {
      report.reportPath.clear();
      outputFailures_.push_back(why);
    }
  }
  // Copied last, so that the copy has the final paths and errors.
  closed_.push_back(report);
  if (job->Decoder() && !job->StreamsPage() && !config_.streamPage) {
    pages_.emplace_back(report.jobNumber, job->Decoder());
    // One page is added at a time, so dropping one is enough: with keptPages 2, the third page
    // pushes out the first. With 0 none is kept.
    if (pages_.size() > config_.keptPages) pages_.pop_front();
  }
}

// ---- Control and results ----

void VirtualPrinter::SetFaults(const FaultPlan& faults) {
  std::lock_guard lock(mutex_);
  // The job's done flags are not reset, so a fault that has already struck this job does not
  // strike it again under the new plan.
  config_.faults = faults;
}

FaultPlan VirtualPrinter::Faults() const {
  std::lock_guard lock(mutex_);
  return config_.faults;
}

void VirtualPrinter::SetMechanics(const Mechanics& mechanics) {
  std::lock_guard lock(mutex_);
  config_.mechanics = mechanics;
}

void VirtualPrinter::SetPageCrop(uint32_t pixels, uint32_t lines) {
  std::lock_guard lock(mutex_);
  config_.pageWidth = pixels;
  config_.pageLines = lines;
}

Mechanics VirtualPrinter::GetMechanics() const {
  std::lock_guard lock(mutex_);
  return config_.mechanics;
}

ParameterBlock VirtualPrinter::Parameters() const {
  std::lock_guard lock(mutex_);
  return committed_;
}

void VirtualPrinter::SetParameters(const ParameterBlock& block) {
  std::lock_guard lock(mutex_);
  committed_ = block;
  // Staged writes were meant for the block just replaced, so they go with it.
  staged_.clear();
}

std::vector<std::pair<uint8_t, uint8_t>> VirtualPrinter::StagedWrites() const {
  std::lock_guard lock(mutex_);
  return staged_;
}

uint32_t VirtualPrinter::Commits() const {
  std::lock_guard lock(mutex_);
  return commits_;
}

std::vector<JobReport> VirtualPrinter::Reports() const {
  std::lock_guard lock(mutex_);
  std::vector<JobReport> all = closed_;
  // A closed job is already in closed_; the test keeps it from being listed twice.
  if (job_ && !job_->closed) all.push_back(job_->Report());
  return all;
}

std::optional<JobReport> VirtualPrinter::OpenReport() const {
  std::lock_guard lock(mutex_);
  if (job_ && !job_->closed) return job_->Report();
  return std::nullopt;
}

std::optional<JobReport> VirtualPrinter::Report(uint32_t number) const {
  std::lock_guard lock(mutex_);
  if (job_ && job_->Report().jobNumber == number) return job_->Report();
  for (const JobReport& r : closed_) {
    if (r.jobNumber == number) return r;
  }
  return std::nullopt;
}

std::shared_ptr<const HeadDataDecoder> VirtualPrinter::Page(uint32_t number) const {
  std::lock_guard lock(mutex_);
  // Holds pages of closed jobs only, so a running, streamed or pushed-out page gives nullptr. A
  // pointer handed out keeps its page alive after it leaves the list.
  for (const auto& [jobNumber, decoder] : pages_) {
    if (jobNumber == number) return decoder;
  }
  return nullptr;
}

std::vector<Violation> VirtualPrinter::Violations() const {
  std::lock_guard lock(mutex_);
  return violations_;
}

std::vector<Violation> VirtualPrinter::ViolationsOutsideJobs() const {
  std::lock_guard lock(mutex_);
  return outsideJobs_;
}

std::vector<std::string> VirtualPrinter::OutputFailures() const {
  std::lock_guard lock(mutex_);
  return outputFailures_;
}

uint16_t VirtualPrinter::JobState() const {
  std::lock_guard lock(mutex_);
  return StateWord();
}

bool VirtualPrinter::JobGivenUp() const {
  // A job that ended with another outcome, such as Abandoned, is not given up, so swaths sent
  // after it are recorded as faults.
  if (!job_ || !job_->closed) return false;
  const JobOutcome o = job_->Report().outcome;
  return o == JobOutcome::CancelledByHost || o == JobOutcome::CancelledAtPanel ||
         o == JobOutcome::Dropped || o == JobOutcome::Restarted;
}

uint16_t VirtualPrinter::StateWord() const {
  // A closed job's state is still reported as long as job_ holds it.
  return job_ ? job_->state : kStateIdle;
}

std::vector<uint16_t> VirtualPrinter::WaveTable() const {
  std::lock_guard lock(mutex_);
  return wave_.Table();
}

uint16_t VirtualPrinter::WaveStatus() const {
  std::lock_guard lock(mutex_);
  return config_.faults.waveStaysBusy ? kWaveBusy : wave_.Status();
}

uint32_t VirtualPrinter::ReopenAttempts() const {
  std::lock_guard lock(mutex_);
  return reopenAttempts_;
}

uint32_t VirtualPrinter::Sessions() const {
  std::lock_guard lock(mutex_);
  return sessions_;
}

void VirtualPrinter::Shutdown() {
  std::lock_guard lock(mutex_);
  CloseJob(JobOutcome::Abandoned);
}

void VirtualPrinter::PanelCancel() {
  std::lock_guard lock(mutex_);
  PrinterJob* job = OpenJob();
  if (job == nullptr) return;
  job->panelCancelDone = true;
  job->state = kStateCancelled;
  Event("panel-cancel");
  CloseJob(JobOutcome::CancelledAtPanel);
}

void VirtualPrinter::PanelPause(uint32_t ms) {
  std::lock_guard lock(mutex_);
  PrinterJob* job = OpenJob();
  if (job == nullptr) return;
  // Overwrites the value in the fault plan, so a later planned pause lasts this long too.
  config_.faults.panelPauseMs = ms;
  // Keeps the planned pause from striking this job as well.
  job->panelPauseDone = true;
  job->panelPaused = true;
  // The resume comes with a later check in UpdatePanelPause, so with `ms` 0 the next swath already
  // prints.
  job->panelPauseSince = platform::TickMs();
  job->state = kStatePaused;
  Event("panel-pause");
}

}  // namespace velmora::vprinter
