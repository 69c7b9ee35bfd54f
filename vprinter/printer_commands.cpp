// The printer's answers to command packets other than swaths.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/clock.h"
#include "vprinter/reply_builder.h"
#include "vprinter/virtual_printer.h"

namespace velmora::vprinter {

namespace {

constexpr size_t kBlockReplyBytes = 8 + kParameterBlockBytes;  // the block from reply byte 8
// Seven two-byte reply words come first, the mark being the last of them at bytes 12 and 13.
constexpr size_t kLiveBlockAt = 14;
constexpr size_t kLiveBlockBytes = 70;  // parameter bytes 8..77
constexpr uint16_t kLiveBlockMark = 0x1122;

// True when packet bytes [from, to) are all zero.
bool Zero(const uint8_t* p, size_t from, size_t to) {
  return std::all_of(p + from, p + to, [](uint8_t b) { return b == 0; });
}

}  // namespace

// Checks the sequence number, then routes the message: long frames carry swath data, short frames
// one command packet. A recognised resend only escapes the sequence record; it is dispatched again
// like a new message, so the handlers must cope with repeats.
void VirtualPrinter::HandleMessage(ReceivedMessage& message) {
  // The cast makes the count wrap: after 65535 the next number expected is 0.
  const uint16_t expected = static_cast<uint16_t>(lastSequence_ + 1);
  const size_t digest = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(message.bytes.data()), message.bytes.size()));
  // A host that heard no reply sends the same message again under the same number.
  const bool resend = haveSequence_ && message.sequence == lastSequence_ &&
                      message.longFrames == lastLong_ && digest == lastDigest_;
  // A new session may restart at 1 whatever number came before.
  if (haveSequence_ && message.sequence != expected && !resend &&
      !(freshSession_ && message.sequence == 1)) {
    Record("message-sequence", "message " + std::to_string(message.sequence) + ", " +
                                   std::to_string(expected) + " expected");
  }
  // Taken over even after a mismatch, so one gap is recorded once: if 9 follows 5, a 10 after it
  // is in order again.
  haveSequence_ = true;
  freshSession_ = false;
  lastSequence_ = message.sequence;
  lastLong_ = message.longFrames;
  lastDigest_ = digest;

  if (message.longFrames) {
    HandleSwathData(message);
    return;
  }
  // Bytes 20..23 of the held header are the swath number. The wait is dropped here, so data
  // arriving later no longer belongs to that header.
  if (awaitingData_) {
    Record("swath-data-missing", "a command packet came where the data of swath " +
                                     std::to_string(GetU32(pendingHeader_.data() + 20)) +
                                     " belonged");
    awaitingData_ = false;
  }
  if (message.bytes.size() != kPacketBytes) {
    Record("packet-size", "a short-frame message of " + std::to_string(message.bytes.size()) +
                              " bytes, 64 expected");
    // Without two bytes there is no packet kind to dispatch or to echo in a reply.
    if (message.bytes.size() < 2) return;
  }
  // A short packet is padded with zeros and a long one cut to 64 bytes, so the handlers can read
  // any offset of the packet.
  uint8_t packet[kPacketBytes] = {};
  std::memcpy(packet, message.bytes.data(), std::min(message.bytes.size(), kPacketBytes));
  HandleCommand(packet);
}

// Brings the panel pause up to date before dispatching, so that handlers and the state word in
// their replies see the result. Unknown kinds are echoed back with a refusal, which leaves no
// command unanswered.
void VirtualPrinter::HandleCommand(const uint8_t* packet) {
  UpdatePanelPause();
  const uint16_t kind = GetU16(packet);
  switch (kind) {
    case 1:
      HandleParameterCommand(packet);
      break;
    case 2:
      HandleJobCreate(packet);
      break;
    case 3:
      HandleJobStart(packet);
      break;
    case 4:
      HandleSwathPacket(packet);
      break;
    case 5:
      HandleJobEnd();
      break;
    case 6:
      HandleWaveCommand(packet);
      break;
    case 7:
    case 8:
    case 9:
      HandleStateCommand(kind);
      break;
    case 10:
      HandleStateQuery();
      break;
    case 12:
      HandleBufferQuery(packet);
      break;
    default:
      Record("packet-kind", "unknown packet kind " + std::to_string(kind));
      QueueReply(ReplyMessage({kind, kStatusRefused, StateWord()}));
  }
}

// Writing parameters takes two steps: code 9 only stages offset and value pairs, and code 12 moves
// them into the committed block that reads, job replies and swath checks use. Stray bytes in
// unused fields are recorded but do not cause a refusal.
void VirtualPrinter::HandleParameterCommand(const uint8_t* p) {
  if (GetU16(p + 2) != 0)
    Record("param-field", "word 1 of a parameter command is " + std::to_string(GetU16(p + 2)));
  if (!Zero(p, 60, 64)) Record("param-field", "bytes 60..63 of a parameter command are not zero");
  const uint16_t code = GetU16(p + 4);
  switch (code) {
    case 8: {
      if (!Zero(p, 6, 60)) Record("param-field", "a read command carries parameters");
      std::vector<uint8_t> reply = ReplyMessage({8, kStatusAccepted}, kBlockReplyBytes);
      std::copy(committed_.begin(), committed_.end(), reply.begin() + 8);
      QueueReply(std::move(reply));
      return;
    }
    case 9: {
      // Byte 6 holds the number of pairs plus one, so 26 means 25 pairs. That is the most
      // accepted: 25 pairs from byte 8 end at byte 57, short of the zero bytes 60..63.
      const unsigned pairs = p[6] == 0 ? 0 : p[6] - 1u;
      if (pairs == 0 || pairs > 25) {
        Record("param-write",
               "byte 6 says " + std::to_string(p[6]) + ": " + std::to_string(pairs) + " pairs");
        QueueReply(ReplyMessage({9, kStatusRefused}));
        return;
      }
      // The check byte is the sum of the values modulo 256, without the offsets: values 200 and
      // 100 give 300, so 44.
      uint8_t check = 0;
      for (unsigned i = 0; i < pairs; ++i) check = static_cast<uint8_t>(check + p[8 + 2 * i + 1]);
      if (check != p[7]) {
        Record("param-check-byte", "check byte " + std::to_string(p[7]) + ", the values sum to " +
                                       std::to_string(check));
        QueueReply(ReplyMessage({9, kStatusRefused}));
        return;
      }
      // Every offset is checked before any pair is staged. A refused command thus leaves staged_
      // untouched, and the commit can index the block without a check of its own.
      for (unsigned i = 0; i < pairs; ++i) {
        if (p[8 + 2 * i] >= kParameterBlockBytes) {
          Record("param-write",
                 "offset " + std::to_string(p[8 + 2 * i]) + " lies beyond the block");
          QueueReply(ReplyMessage({9, kStatusRefused}));
          return;
        }
      }
      if (!Zero(p, 8 + 2 * pairs, 60))
        Record("param-field", "bytes behind the pairs of a write command are not zero");
      for (unsigned i = 0; i < pairs; ++i) staged_.emplace_back(p[8 + 2 * i], p[8 + 2 * i + 1]);
      QueueReply(ReplyMessage({9, kStatusAccepted}));
      return;
    }
    case 12: {
      if (!Zero(p, 6, 60)) Record("param-field", "a commit command carries parameters");
      // Applied in order of arrival, so the last staged value for an offset wins.
      for (const auto& [offset, value] : staged_) committed_[offset] = value;
      staged_.clear();
      ++commits_;
      if (!config_.outputDir.empty()) {
        // With an error_code, create_directories reports a failure there instead of throwing out
        // of the command handler.
        std::error_code ec;
        std::filesystem::create_directories(config_.outputDir, ec);
        SaveParameterFile((std::filesystem::path(config_.outputDir) / "parameters.dat").string(),
                          committed_);
      }
      QueueReply(ReplyMessage({12, kStatusAccepted}));
      return;
    }
    default:
      Record("param-code", "unknown parameter command code " + std::to_string(code));
      QueueReply(ReplyMessage({code, kStatusRefused}));
  }
}

// Sub-command 3 delivers a block of the waveform table, 4 asks for its status. A block's reply
// carries the status as it stands after the block was taken or refused.
void VirtualPrinter::HandleWaveCommand(const uint8_t* p) {
  const uint16_t sub = GetU16(p + 2);
  if (sub == 3) {
    std::vector<Violation> found;
    const bool taken = wave_.TakeBlock(p + 4, found);
    Record(found);
    QueueReply(ReplyMessage({6, taken ? kStatusAccepted : kStatusRefused, wave_.Status()}));
  } else if (sub == 4) {
    if (!Zero(p, 4, 64)) Record("wave-field", "a status query carries data");
    // The fault changes only the reported status; the table itself still loads, and its size and
    // sum are reported as they are.
    const uint16_t status = config_.faults.waveStaysBusy ? kWaveBusy : wave_.Status();
    QueueReply(ReplyMessage({6, kStatusAccepted, status,
                             static_cast<uint16_t>(wave_.Table().size()), wave_.TableSum()}));
  } else {
    Record("wave-subcommand", "unknown waveform sub-command " + std::to_string(sub));
    QueueReply(ReplyMessage({6, kStatusRefused}));
  }
}

// Opens a new job and answers with the committed parameter block behind four reply words.
// Configured refusals come first and leave an open job alone.
void VirtualPrinter::HandleJobCreate(const uint8_t* p) {
  if (createRefusals_ < config_.faults.createRefusals) {
    ++createRefusals_;
    QueueReply(ReplyMessage({2, kStatusRefused, kStateIdle, config_.faults.createReadiness}));
    return;
  }
  if (OpenJob() != nullptr) {
    Record("job-create-while-open",
           "Job create while job " + std::to_string(job_->Report().jobNumber) + " is open");
    // Must come before job_ is assigned below, which destroys the old job.
    CloseJob(JobOutcome::Replaced);
  }
  awaitingData_ = false;
  job_ = std::make_unique<PrinterJob>(++jobCount_, p);
  // The count moves into the job's report and starts over, so the next job meets the configured
  // refusals again. With two configured, the third create succeeds and its report says 2.
  job_->Report().createRefusals = createRefusals_;
  createRefusals_ = 0;
  startRefusals_ = 0;
  std::vector<Violation> found;
  ReadJobCreate(p, job_->Report(), found);
  Record(found);
  job_->state = kStateReady;
  std::vector<uint8_t> reply = ReplyMessage({2, kStatusAccepted, kStateReady, 0}, kBlockReplyBytes);
  std::copy(committed_.begin(), committed_.end(), reply.begin() + 8);
  QueueReply(std::move(reply));
}

// Starts the open job once. A repeated start is recorded and still accepted, but changes nothing:
// the reply gives the current state, so a paused job stays paused.
void VirtualPrinter::HandleJobStart(const uint8_t* p) {
  PrinterJob* job = OpenJob();
  if (job == nullptr) {
    // A Job start repeated for a job the printer has just given up: the reply tells the host.
    if (!JobGivenUp()) Record("job-start-without-job", "Job start with no job created");
    QueueReply(ReplyMessage({3, kStatusRefused, StateWord()}));
    return;
  }
  // Only a job not yet started can be refused by the fault; a repeat after an accepted start goes
  // to the branch below.
  if (!job->Started() && startRefusals_ < config_.faults.startRefusals) {
    ++startRefusals_;
    QueueReply(ReplyMessage({3, kStatusRefused, job->state}));
    return;
  }
  if (job->Started()) {
    Record("job-start-repeated",
           "a second Job start for job " + std::to_string(job->Report().jobNumber));
  } else {
    std::vector<Violation> found;
    ReadJobStart(p, committed_, job->Report(), found);
    Record(found);
    job->Start(p, committed_, config_.rebuildPage, config_.mechanics, config_.pageWidth,
               config_.pageLines);
    // Has to follow Start, which creates the decoder: StreamPageTo does nothing without one.
    if (config_.streamPage && !config_.outputDir.empty()) {
      job->StreamPageTo(OutputBase(job->Report().jobNumber) + ".png");
    }
    job->state = kStateRunning;
  }
  QueueReply(ReplyMessage({3, kStatusAccepted, job->state}));
}

// Answers with acceptance in every case, even with no job open, so a host repeating the command
// still gets its reply.
void VirtualPrinter::HandleJobEnd() {
  if (PrinterJob* job = OpenJob()) {
    if (awaitingData_) Record("swath-data-missing", "job end while swath data was awaited");
    awaitingData_ = false;
    job->state = kStateIdle;
    CloseJob(JobOutcome::Ended);
  } else if (job_ && (job_->Report().outcome == JobOutcome::CancelledByHost ||
                      job_->Report().outcome == JobOutcome::CancelledAtPanel ||
                      job_->Report().outcome == JobOutcome::Dropped)) {
    // The host closes a job the printer already gave up: note it in that job's report.
    job_->state = kStateIdle;
    JobReport& report = job_->Report();
    // The report may already be on disk and copied into closed_. Both are renewed, the copy only
    // if it belongs to this job, so that they show the late event too.
    report.events.push_back({"job-end", job_->HighestPrinted(), platform::TickMs()});
    if (!report.reportPath.empty()) WriteReportFile(report, report.reportPath);
    if (!closed_.empty() && closed_.back().jobNumber == report.jobNumber) closed_.back() = report;
  } else {
    Record("job-end-without-job", "job end with no job open");
  }
  QueueReply(ReplyMessage({5, kStatusAccepted, kStateIdle}));
}

// Kind 7 pauses, 8 resumes and 9 cancels. Pausing a paused job or resuming one that is not paused
// is accepted without an event or a state change.
void VirtualPrinter::HandleStateCommand(uint16_t kind) {
  PrinterJob* job = OpenJob();
  if (job == nullptr) {
    // A cancel repeated after the job was cancelled is answered the same way again.
    if (kind == 9 && job_ && job_->state == kStateCancelled) {
      QueueReply(ReplyMessage({9, kStatusAccepted, kStateCancelled}));
      return;
    }
    Record("state-command-without-job", "command " + std::to_string(kind) + " with no job open");
    QueueReply(ReplyMessage({kind, kStatusRefused, StateWord()}));
    return;
  }
  if (kind == 7) {
    if (job->state == kStateRunning || job->state == kStateReady) {
      job->state = kStatePaused;
      Event("pause");
    }
  } else if (kind == 8) {
    if (job->state == kStatePaused) {
      job->state = kStateRunning;
      // A resume from the host also ends a pause made at the panel.
      job->panelPaused = false;
      Event("resume");
    }
  } else {
    job->state = kStateCancelled;
    Event("cancel");
    CloseJob(JobOutcome::CancelledByHost);
  }
  QueueReply(ReplyMessage({kind, kStatusAccepted, StateWord()}));
}

// Answers with or without an open job. The live block comes from the committed parameters, so
// staged writes do not show in it until a commit.
void VirtualPrinter::HandleStateQuery() {
  std::vector<uint8_t> reply = ReplyMessage(
      {10, kStatusAccepted, StateWord(), 0, 0, 0, kLiveBlockMark}, kLiveBlockAt + kLiveBlockBytes);
  std::copy_n(committed_.begin() + 8, kLiveBlockBytes, reply.begin() + kLiveBlockAt);
  QueueReply(std::move(reply));
}

// Tells the host how much buffer room there is, and notes on the job the data size the host
// announces in bytes 8..11. With no job open the configured room is still reported.
void VirtualPrinter::HandleBufferQuery(const uint8_t* p) {
  if (!Zero(p, 2, 8) || !Zero(p, 12, 64))
    Record("buffer-query-field", "bytes other than the kind and the size are not zero");
  uint32_t room = config_.bufferRoomWords;
  if (PrinterJob* job = OpenJob()) {
    ++job->Report().totals.bufferQueries;
    job->announced = true;
    job->announcedBytes = GetU32(p + 8);
    const FaultPlan& f = config_.faults;
    // The shortage starts at most once per job, at the first query where the next swath has
    // reached noRoomAt: with noRoomAt 5, once swath 4 is printed.
    if (f.noRoomMs > 0 && !job->noRoomStarted && job->HighestPrinted() + 1 >= f.noRoomAt) {
      job->noRoomStarted = true;
      job->noRoomSince = platform::TickMs();
      Event("no-room");
    }
    // noRoomStarted stays set after the time is up, which keeps the shortage from starting again.
    if (job->noRoomStarted && platform::TickMs() - job->noRoomSince < f.noRoomMs) room = 0;
  } else if (!JobGivenUp()) {
    Record("buffer-query-without-job", "a buffer query with no job open");
  }
  std::vector<uint8_t> reply = ReplyMessage({12, kStatusAccepted, StateWord()});
  PutU32(reply.data() + 8, room);
  QueueReply(std::move(reply));
}

}  // namespace velmora::vprinter
