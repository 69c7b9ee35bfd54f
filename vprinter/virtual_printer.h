// The virtual printer: the printer's firmware as the host sees it over USB.
//
// It takes the host's bulk transfers apart into messages, checks every frame and field, and
// answers like the printer: parameter commands 8 (read the block), 9 (write changed bytes, with
// their check byte) and 12 (commit), Job create (answered with the parameter block), Job start,
// swaths (packet and head data) with the printed-line count and the job state, buffer queries,
// pause, resume, cancel, state queries with the live block, job end, and waveform blocks and
// status. Every violation of the protocol is recorded. Per job it keeps a report (and, with an
// output folder, writes it as JSON beside a PNG of the page rebuilt from the head data).
// Faults from a FaultPlan change its answers.
//
// Reached by the host through the in-process backend (link/inprocess_device.h) or through the
// socket server of the velmora-vprinter program.
//
// Threads: every member may be called from any thread. One mutex guards all state; the host's
// link thread (or the socket server's thread), umockdev's handler thread and a test's thread may
// call at the same time. The pause of a paced pass is taken outside the lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/inprocess_device.h"
#include "vprinter/default_parameters.h"
#include "vprinter/fault_plan.h"
#include "vprinter/frame_codec.h"
#include "vprinter/job_report.h"
#include "vprinter/mechanics.h"
#include "vprinter/printer_job.h"
#include "vprinter/wave_receiver.h"

namespace velmora::vprinter {

struct VirtualPrinterConfig {
  ParameterBlock parameters = DefaultParameterBlock();
  std::string outputDir;  // where job-NNN.json (and the page) go; "" writes nothing
  bool realtime = false;  // take as long as the carriage would for each pass
  FaultPlan faults;
  uint32_t bufferRoomWords = 32u << 20;  // free room reported to buffer queries
  size_t keptPages = 8;                  // rebuilt pages of the latest closed jobs kept in memory
  // Rebuild the page from the head data. Off, swaths are still checked, answered and reported,
  // but no drops are decoded: no page, no PNG, and the report's page counts stay 0.
  bool rebuildPage = true;
  // The machine's true mechanical state the rebuilt page follows (vprinter/mechanics.h).
  Mechanics mechanics;
  // Pixels of each line and lines the rebuilt page keeps (0 = all): a part of a large pattern.
  uint32_t pageWidth = 0;
  uint32_t pageLines = 0;
  // Write each page to the output folder while its job runs and free the lines written, so that
  // memory stays bounded whatever the job's length; Page() then has no page to give.
  bool streamPage = false;
};

class VirtualPrinter final : public UsbPeer {
 public:
  explicit VirtualPrinter(VirtualPrinterConfig config = {});
  // Closes an open job as abandoned (its files are written).
  ~VirtualPrinter() override;

  VirtualPrinter(const VirtualPrinter&) = delete;
  VirtualPrinter& operator=(const VirtualPrinter&) = delete;

  // ---- UsbPeer: the host's side of the cable ----
  // While unplugged by the cable fault, each query made with no device open counts as one
  // attempt to reopen; after the planned number of attempts the device is plugged in again.
  bool Present() const override;
  uint32_t PlugGeneration() const override;
  bool BulkWrite(uint32_t pipe, std::span<const uint8_t> data) override;
  std::optional<std::vector<uint8_t>> BulkRead(uint32_t pipe, size_t maxBytes) override;
  void Opened() override;
  void Closed() override;

  // ---- For the socket server ----
  // True while the cable is in; a server closes the connection once it is pulled.
  bool Plugged() const;
  // A host opens the device: true when it is plugged in; otherwise counts one attempt to reopen
  // (and plugs in again after the planned number) and returns false.
  bool TryReopen();

  // ---- Control and results (tests, the program) ----
  void SetFaults(const FaultPlan& faults);
  FaultPlan Faults() const;
  // The mechanical state; a change applies from the next Job start.
  void SetMechanics(const Mechanics& mechanics);
  // Pixels of each line and lines the rebuilt page keeps from the next Job start on (0 = all).
  void SetPageCrop(uint32_t pixels, uint32_t lines);
  Mechanics GetMechanics() const;
  // The committed parameter block (what command 8 and Job create return).
  ParameterBlock Parameters() const;
  void SetParameters(const ParameterBlock& block);
  // Bytes written by command 9 and not yet committed by command 12, in order.
  std::vector<std::pair<uint8_t, uint8_t>> StagedWrites() const;
  // Number of commits (command 12) taken.
  uint32_t Commits() const;
  // Reports of the closed jobs, oldest first, and of the open one.
  std::vector<JobReport> Reports() const;
  std::optional<JobReport> OpenReport() const;
  // The report of job `number` (1 = first), open or closed.
  std::optional<JobReport> Report(uint32_t number) const;
  // The page rebuilt from the swaths of closed job `number`; nullptr for an open job, a job
  // without Job start, one older than the kept pages, or when the page is not rebuilt. The page no
  // longer changes.
  std::shared_ptr<const HeadDataDecoder> Page(uint32_t number) const;
  // Every violation seen, in and out of jobs, oldest first.
  std::vector<Violation> Violations() const;
  // The violations seen while no job was open (they are in no job's report), oldest first.
  std::vector<Violation> ViolationsOutsideJobs() const;
  // The output files that could not be written, each with its reason, oldest first.
  std::vector<std::string> OutputFailures() const;
  // The state word the printer reports now (0 idle, 1 created, 2 cancelled, 3 paused, 4 running).
  uint16_t JobState() const;
  // The last waveform table taken, and the status the printer reports for it.
  std::vector<uint16_t> WaveTable() const;
  uint16_t WaveStatus() const;
  // Attempts to reopen counted since the last pull of the cable.
  uint32_t ReopenAttempts() const;
  // Device sessions opened so far.
  uint32_t Sessions() const;
  // Closes the open job as abandoned (writes its files). The program calls it when it stops.
  void Shutdown();
  // The operator on the printer's panel, at any moment: cancels the open job, or pauses it for
  // `ms` milliseconds of the program clock. Without an open job nothing happens.
  void PanelCancel();
  void PanelPause(uint32_t ms);

 private:
  // Everything below runs with mutex_ held.
  void Record(const std::vector<Violation>& found);
  void Record(const char* kind, std::string detail);
  void Event(const char* name);
  void QueueReply(std::vector<uint8_t> message);
  void QueueRawPacket(const Packet& packet);
  void HandleMessage(ReceivedMessage& message);
  void HandleCommand(const uint8_t* packet);
  void HandleParameterCommand(const uint8_t* packet);
  void HandleWaveCommand(const uint8_t* packet);
  void HandleJobCreate(const uint8_t* packet);
  void HandleJobStart(const uint8_t* packet);
  void HandleJobEnd();
  void HandleStateCommand(uint16_t kind);
  void HandleStateQuery();
  void HandleBufferQuery(const uint8_t* packet);
  void HandleSwathPacket(const uint8_t* packet);
  void HandleSwathData(const ReceivedMessage& message);
  // A complete swath (header and data): faults, repeats, printing, the reply.
  void TakeSwath(const uint8_t* header, std::span<const uint8_t> data);
  void ReplySwath(uint16_t status);
  void UpdatePanelPause();
  void CloseJob(JobOutcome outcome);
  // job-NNN in the output folder (created when missing).
  std::string OutputBase(uint32_t jobNumber);
  void PullCable();
  bool PresentLocked(bool countAttempt) const;
  uint16_t StateWord() const;
  // The open job, or nullptr.
  PrinterJob* OpenJob() { return job_ && !job_->closed ? job_.get() : nullptr; }
  // True when the latest job was given up by the printer (cancelled or dropped): the host may
  // still send a little for it before it notices.
  bool JobGivenUp() const;

  mutable std::mutex mutex_;
  VirtualPrinterConfig config_;
  ParameterBlock committed_;
  std::vector<std::pair<uint8_t, uint8_t>> staged_;
  uint32_t commits_ = 0;

  FrameAssembler assembler_;
  std::deque<Packet> outbox_;
  uint16_t replySequence_ = 1;
  bool haveSequence_ = false;
  bool freshSession_ = true;
  uint16_t lastSequence_ = 0;
  bool lastLong_ = false;  // the last message's kind and a digest of its bytes, to know a resend
  size_t lastDigest_ = 0;

  // Cable.
  mutable bool plugged_ = true;
  mutable uint32_t generation_ = 0;
  mutable uint32_t reopenAttempts_ = 0;
  int openDevices_ = 0;
  uint32_t sessions_ = 0;

  std::vector<Violation> violations_;
  std::vector<Violation> outsideJobs_;
  std::vector<std::string> outputFailures_;
  std::unique_ptr<PrinterJob> job_;  // the latest job (open or closed)
  std::vector<JobReport> closed_;
  std::deque<std::pair<uint32_t, std::shared_ptr<const HeadDataDecoder>>> pages_;
  uint32_t jobCount_ = 0;
  uint32_t createRefusals_ = 0;  // refusals since the last accepted Job create
  uint32_t startRefusals_ = 0;   // Job start refusals of the open job
  uint32_t pacingMs_ = 0;        // pass time to sleep once the lock is released
  // The swath packet whose head data is awaited.
  bool awaitingData_ = false;
  std::array<uint8_t, kSwathHeaderSize> pendingHeader_{};
  uint32_t pendingBytes_ = 0;
  WaveReceiver wave_;
};

}  // namespace velmora::vprinter
