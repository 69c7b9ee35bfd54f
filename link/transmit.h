// The transmit thread: owns the printer link while a job runs.
//
// It streams ready swaths from the swath ring (each a kind-4 packet followed by its head data),
// sends the job-control commands the job thread hands over and the pause/resume/cancel commands
// the pause and cancel state asks for, reads and handles every reply, asks the printer for buffer
// room before swath data, decides flash spitting, and reconnects after a broken transfer.
//
// The thread and the other threads meet only through atomic fields of the job record (link flags,
// pause and cancel flags, cmdReplyState, the swath slots' state bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/command_packet.h"
#include "link/link_job.h"

namespace velmora {

constexpr size_t kRxBufferBytes = 3000;

// Outcome of HandleReply for one received reply.
enum ReplyOutcome : int {
  kReplyDone = 0,
  kReplyPrinterError = 1,
  kReplyRepeat = 2,  // send the packet (and its data) again
  kReplyFailed = 3,
  kReplyNotAwaited = 4,  // not the awaited reply: read the next one
};

// End codes of the transmit thread.
enum TransmitEndCode : int { kTxEndFailed = 1, kTxEndClosing = 2, kTxEndCancelled = 3 };

// The command the transmit thread is about to send: either the job thread's command (a copy of
// the job's command area, whose outcome goes to cmdReplyState) or a pause/resume/cancel/state
// command of the thread's own.
struct PendingCommand {
  uint8_t packet[kCommandPacketBytes] = {};
  bool fromJobThread = false;
  uint32_t sequence = 0;  // the job thread's hand-over (cmdSequence) when fromJobThread
};

// True once LinkStop has asked the transmit thread to end (jobClosing set and txRunning cleared).
// Every wait of the thread watches it, so the thread ends without being killed. Any thread.
inline bool LinkStopRequested(const LinkJob& job) {
  return job.jobClosing == 1 && job.txRunning == 0;
}

// Sleeps `ms` milliseconds in steps of at most 100 ms; returns false as soon as
// LinkStopRequested. Transmit thread.
bool WaitUnlessStopped(const LinkJob& job, uint32_t ms);

// Opens the device if needed and starts the transmit thread at the highest priority granted; a
// running thread is kept. False (kErrorDeviceLinkFail when the device does not open). Job or GUI
// thread.
bool LinkStart(LinkJob& job);

// Asks the transmit thread to end, waits for it (it ends within about 21 s: every wait of the
// thread watches the stop), joins it and closes the device. Job or GUI thread, never the transmit
// thread itself.
void LinkStop(LinkJob& job);

// The thread body: cycles until the link stops, fails or the job is cancelled; returns the end
// code. Transmit thread.
int TransmitThread(LinkJob& job);

// Picks the command to send next: the job thread's waiting command first, then (once swaths are
// flowing) cancel, pause or state query, resume. False when there is none. Transmit thread.
bool ChooseStateCommand(LinkJob& job, PendingCommand& pending);

// Runs the exchange of `pending`. For the job thread's command publishes the outcome
// (kCmdAcknowledged or kCmdFailed) with the hand-over's number, unless the job thread withdrew it
// meanwhile. True when the exchange succeeded or was given up because the job thread withdrew it.
// Transmit thread.
bool SendPendingCommand(LinkJob& job, PendingCommand& pending);

// Takes the next ready swath into job.pTxSwath unless the job is paused or cancelled. Transmit
// thread.
bool TakeSwathToSend(LinkJob& job);

// Decides spitting for job.pTxSwath, sends it and frees its slot on success. Transmit thread.
bool SendSwath(LinkJob& job);

// One exchange: optional buffer wait, send the packet and its data, read replies until the
// awaited one, repeat or reconnect as the replies and the link say. True when done, false when
// failed. The exchange of the job thread's hand-over `handOver` (0 for none) is given up (false)
// at its next attempt once the job thread has withdrawn it. Transmit thread.
bool Transact(LinkJob& job, const uint8_t* packet, size_t packetLength, const uint8_t* data,
              uint32_t dataLength, uint32_t handOver = 0);

// Asks the printer for room for `dataBytes` bytes until it has it, the job must stop or the link
// is being stopped. Transmit thread.
void WaitPrinterBuffer(LinkJob& job, uint32_t dataBytes);

// Interprets one reply of `reportedLength` bytes held in a buffer of `capacity` bytes against
// job.awaitedReply; returns a ReplyOutcome. Transmit thread.
int HandleReply(LinkJob& job, const uint8_t* reply, size_t reportedLength, size_t capacity);

// Records a pause/cancel state of the printer (fromPrinter non-zero) or of the PC side. The main
// window calls it for Pause (1,0,0), Continue (0,0,0) and Cancel (0,1,0). PC side: GUI or job
// thread; printer side: transmit thread.
void NoteJobState(LinkJob& job, uint8_t pause, uint8_t cancel, uint8_t fromPrinter);

// Takes over the bidirectional correction and the feed calibration from the printer's live block
// (parameter bytes 8..77, 70 bytes); a block shorter than that is ignored. Transmit thread.
void ApplyLiveParameters(LinkJob& job, const uint8_t* block, size_t length);

// The program-wide counter of the start-up spitting (every third first pass spits).
struct SpitState {
  uint8_t firstPassCounter = 0;
};
SpitState& ProgramSpitState();

// Writes the spit mode and spit length of `slot`'s header for this swath. Transmit thread.
void DecideSpit(LinkJob& job, Swath& slot, SpitState& state = ProgramSpitState());

}  // namespace velmora
