// Swaths: the packet, its head data, the faults that strike at a swath, and the reply.
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "vprinter/reply_builder.h"
#include "vprinter/virtual_printer.h"

namespace velmora::vprinter {

namespace {

// Tests the half-open range from `from` up to but not including `to`.
bool Zero(const uint8_t* p, size_t from, size_t to) {
  return std::all_of(p + from, p + to, [](uint8_t b) { return b == 0; });
}

// A packet that is no part of any reply: position `position`, word 11 `dataWords`, data word 0
// a kind the host never awaits.
Packet StrayPacket(uint16_t position, uint16_t dataWords) {
  Packet packet{};
  WriteHeader(packet.data(), kKindShort, position, 0, 0, dataWords, 1, dataWords);
  PutU16(packet.data() + 32, 0x7777);
  return packet;
}

}  // namespace

void VirtualPrinter::HandleSwathPacket(const uint8_t* p) {
  if (!Zero(p, 2, 8) || !Zero(p, 12, kSwathHeaderAt)) {
    Record("swath-packet-field", "bytes 2..7 or 12..27 of a swath packet are not zero");
  }
  const uint32_t dataLength = GetU32(p + 8);
  // 28 + 36 = 64, so the header ends exactly at the end of the packet.
  const uint8_t* header = p + kSwathHeaderAt;
  PrinterJob* job = OpenJob();
  if (job == nullptr) {
    // After a cancel, drop or restart the host may still be sending swaths of that job, so these
    // are not recorded as faults.
    if (!JobGivenUp())
      Record("swath-without-job",
             "swath " + std::to_string(GetU32(header + 20)) + " with no job open");
  } else {
    if (!job->Started())
      Record("swath-before-start",
             "swath " + std::to_string(GetU32(header + 20)) + " before Job start");
    // Only a swath with data is compared: a query for 4096 bytes followed by a swath of 4000 is
    // recorded, but the swath still goes on.
    if (job->announced && dataLength > 0 && job->announcedBytes != dataLength) {
      Record("buffer-query-size", "the buffer query asked room for " +
                                      std::to_string(job->announcedBytes) + " bytes, swath " +
                                      std::to_string(GetU32(header + 20)) + " has " +
                                      std::to_string(dataLength));
    }
    // One query covers one swath; an empty swath uses it up as well.
    job->announced = false;
    std::vector<Violation> found;
    job->CheckSwath(header, dataLength, committed_, found);
    Record(found);
  }
  if (dataLength > 0) {
    awaitingData_ = true;
    // Copied because the data comes in a later message, and HandleSwathData needs the header then.
    std::memcpy(pendingHeader_.data(), header, kSwathHeaderSize);
    pendingBytes_ = dataLength;
    return;
  }
  TakeSwath(header, {});
}

void VirtualPrinter::HandleSwathData(const ReceivedMessage& message) {
  if (!awaitingData_) {
    Record("data-without-swath",
           std::to_string(message.bytes.size()) + " bytes of head data with no swath packet");
    return;
  }
  // Cleared before the length check, so data of the wrong length also ends the wait and the host
  // has to send the swath packet again.
  awaitingData_ = false;
  if (message.bytes.size() != pendingBytes_) {
    Record("swath-data-length", "swath " + std::to_string(GetU32(pendingHeader_.data() + 20)) +
                                    " announced " + std::to_string(pendingBytes_) + " bytes, " +
                                    std::to_string(message.bytes.size()) + " came");
    // Refused before TakeSwath, so this swath enters neither the received nor the refused total.
    ReplySwath(kStatusRefused);
    return;
  }
  const std::array<uint8_t, kSwathHeaderSize> header = pendingHeader_;
  TakeSwath(header.data(), message.bytes);
}

void VirtualPrinter::UpdatePanelPause() {
  PrinterJob* job = OpenJob();
  if (job == nullptr || !job->panelPaused) return;
  // No timer runs; the pause ends only when this check is made. With a pause of 500 ms begun at
  // tick 1000, tick 1499 is still paused and 1500 resumes.
  if (platform::TickMs() - job->panelPauseSince >= config_.faults.panelPauseMs) {
    job->panelPaused = false;
    job->state = kStateRunning;
    Event("panel-resume");
  }
}

void VirtualPrinter::ReplySwath(uint16_t status) {
  const uint32_t lines = job_ ? job_->PrintedLines() : 0;
  // The line count is split into a high and a low word: 70000 lines go out as 1 and 4464.
  QueueReply(ReplyMessage({4, status, StateWord(), 0, static_cast<uint16_t>(lines >> 16),
                           static_cast<uint16_t>(lines)}));
}

// The order of the steps decides what the host sees. Faults before Print act in place of printing,
// those after it strike once the swath is on the page. The done flags in the job let such a fault
// strike once per job, and a swath number of 0 in the plan turns it off.
void VirtualPrinter::TakeSwath(const uint8_t* header, std::span<const uint8_t> data) {
  PrinterJob* job = OpenJob();
  if (job == nullptr) {
    // No job, or one the printer gave up: nothing is printed.
    ReplySwath(kStatusAccepted);
    return;
  }
  JobReport& report = job->Report();
  ++report.totals.swathsReceived;
  const uint32_t number = GetU32(header + 20);
  UpdatePanelPause();
  const FaultPlan& f = config_.faults;

  if (f.dropJobAt != 0 && number >= f.dropJobAt && !job->dropDone) {
    job->dropDone = true;
    Event("dropped");
    // The state comes before the reply, which carries it, and the job is closed last because Event
    // records only into an open job.
    job->state = kStateIdle;
    ReplySwath(kStatusAccepted);
    CloseJob(JobOutcome::Dropped);
    return;
  }
  // With refuseSwathAt 5 and refuseSwathTimes 2, swath 5 is refused twice and printed when it
  // comes the third time.
  const bool refuseFault = f.refuseSwathTimes != 0 && number == f.refuseSwathAt &&
                           job->refusalsGiven < f.refuseSwathTimes;
  if (job->panelPaused || refuseFault) {
    if (refuseFault) ++job->refusalsGiven;
    ++report.totals.refusals;
    report.refused.push_back(number);
    ReplySwath(kStatusRefused);
    return;
  }
  // A repeat must not reach Print. It also adds no pacing and sets off none of the faults below.
  if (job->Printed(number)) {
    job->NoteRepeat(number);  // sent again after a reconnect: printed once
    ReplySwath(kStatusAccepted);
    return;
  }
  std::vector<Violation> found;
  job->Print(header, data, found);
  Record(found);
  // Added up over the messages of one transfer; BulkWrite sleeps it off after releasing the lock.
  pacingMs_ += PrinterJob::PassDurationMs(header, static_cast<uint32_t>(data.size()));

  // The swath is printed but not answered, so a host that sends it again after reconnecting is met
  // by the repeat check above.
  if (f.pullCableAt != 0 && number >= f.pullCableAt && !job->pullDone) {
    job->pullDone = true;
    Event("cable-pulled");
    PullCable();  // the reply is lost with the cable
    return;
  }
  if (f.panelCancelAt != 0 && number >= f.panelCancelAt && !job->panelCancelDone) {
    job->panelCancelDone = true;
    job->state = kStateCancelled;
    Event("panel-cancel");
    ReplySwath(kStatusAccepted);
    CloseJob(JobOutcome::CancelledAtPanel);
    return;
  }
  // This swath is still accepted, with the paused state in its reply; the following ones are
  // refused until the pause has run out.
  if (f.panelPauseAt != 0 && number >= f.panelPauseAt && !job->panelPauseDone) {
    job->panelPauseDone = true;
    job->panelPaused = true;
    job->panelPauseSince = platform::TickMs();
    job->state = kStatePaused;
    Event("panel-pause");
  }
  if (f.badPositionAt != 0 && number >= f.badPositionAt && !job->badPositionDone) {
    job->badPositionDone = true;
    // Queued ahead of the real reply, so the host reads the stray packet first. It takes no reply
    // sequence number.
    QueueRawPacket(StrayPacket(kBadPositionWord, 1));
  }
  if (f.oversizeReplyAt != 0 && number >= f.oversizeReplyAt && !job->oversizeDone) {
    job->oversizeDone = true;
    QueueRawPacket(StrayPacket(kPosOnly, kOversizeWord11));
  }
  ReplySwath(kStatusAccepted);
}

}  // namespace velmora::vprinter
