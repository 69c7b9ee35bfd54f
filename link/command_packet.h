// Command packets and the command exchanges with the printer.
//
// Every exchange starts with one 64-byte packet sent as a short-frame message; word 0 is the
// packet kind. The direct calls here (parameter and waveform commands, link check) talk to the
// device on the caller's thread and must not run while a transmit thread owns the link. Job-control
// commands (Job create, Job start, job end) are handed to the transmit thread through the
// command area of the job record and cmdReplyState.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/link_job.h"
#include "params/param_channel.h"

namespace velmora {

constexpr size_t kCommandPacketBytes = 64;

// Packet kinds (word 0).
enum CommandKind : uint8_t {
  kCmdParameter = 1,
  kCmdJobCreate = 2,
  kCmdJobStart = 3,
  kCmdSwath = 4,
  kCmdJobEnd = 5,
  kCmdWave = 6,
  kCmdPause = 7,
  kCmdResume = 8,
  kCmdCancel = 9,
  kCmdStateQuery = 10,
  kCmdBufferQuery = 12,
};

// Sub-commands of the waveform command (kCmdWave).
enum WaveSubCommand : uint8_t { kWaveBlock = 3, kWaveStatus = 4 };

// Reply word 1: the printer took the packet; any other value refuses it.
constexpr uint16_t kReplyAccepted = 1;

// Printer job states (reply word 2 of swath, pause, state and buffer replies); 1, 5 and values
// above 6 note nothing.
enum PrinterJobState : uint16_t {
  kStateIdle = 0,
  kStateCancelled = 2,
  kStatePaused = 3,
  kStateRunning = 4,
  kStateRunning2 = 6,
};

inline bool PrinterJobRunning(uint16_t state) {
  return state == kStateRunning || state == kStateRunning2;
}

// Values of LinkJob::cmdReplyState.
enum CommandReplyState : uint8_t {
  kCmdIdle = 0,
  kCmdWaiting = 1,  // built, waiting to be sent
  kCmdFailed = 2,
  kCmdSending = 3,  // taken by the transmit thread, its exchange in progress
  kCmdAcknowledged = 4,
};

// The hand-over of a job-control command: the job thread fills the command area, numbers the
// hand-over (cmdSequence) and sets kCmdWaiting; the transmit thread takes it (-> kCmdSending)
// before it reads the area, and publishes the outcome (-> kCmdFailed or kCmdAcknowledged) with
// the number of the hand-over it answers (cmdReplySequence). A job thread that gives up withdraws
// a waiting command (-> kCmdIdle) or marks the one in progress withdrawn (cmdWithdrawn) and waits
// until its exchange is over, so neither a late outcome nor a late print base setup can meet the
// next command.

// Parameter command codes (kind 1) and the 56-byte payload (packet bytes 4..59) are those of
// params/param_channel.h.
constexpr size_t kWaveDataBytes = 60;       // packet bytes 4..63 of a waveform command
constexpr size_t kDirectReplyBytes = 1500;  // reply buffer of the direct calls
constexpr uint16_t kStepOverlap = 15;
constexpr uint16_t kCarriageShiftLength = 1000;

// One 64-byte little-endian packet.
struct CommandPacket {
  uint8_t bytes[kCommandPacketBytes] = {};

  uint16_t Kind() const;
  void SetU8(size_t offset, uint8_t value) { bytes[offset] = value; }
  void SetU16(size_t offset, uint16_t value);
  void SetU32(size_t offset, uint32_t value);
  uint16_t U16(size_t offset) const;
  uint32_t U32(size_t offset) const;
};

// Sends parameter command `code` with the 56-byte `payload` (its first u16 is overwritten with
// `code`) and waits for the printer's reply to that code; replies to other codes are dropped.
// On success copies `replyLength` bytes of reply data (from reply byte 8) to `reply`. Opens the
// device when it is closed; closes it after a failed send or receive. A refused reply (status not
// 1), or one too short to hold the data asked for, returns false and leaves the device open.
// GUI thread (or any thread while no transmit thread runs).
bool SendParamCommand(LinkJob& job, uint8_t code, uint8_t* payload, uint8_t* reply,
                      size_t replyLength);

// Sends waveform sub-command `subCommand` with the first min(length, 60) bytes of `data` and
// waits for the first kind-6 reply; on success copies `replyLength` bytes from reply byte 4 to
// `reply`. Failure handling as SendParamCommand. GUI thread while no transmit thread runs.
bool SendWaveCommand(LinkJob& job, uint8_t subCommand, const uint8_t* data, uint8_t length,
                     uint8_t* reply, size_t replyLength);

// Sends a state query on the open device `handle`; true when the printer answers with anything
// but an all-zero kind and status. Any one thread that owns the device; on the transmit thread
// it gives up (false) once the link is being stopped.
bool LinkCheck(UsbHandle* handle);

// The parameter commands over the USB link: SendParamCommand above on the job given at
// construction. GUI thread while no transmit thread runs.
class UsbParamChannel final : public ParamCommandChannel {
 public:
  // The channel through the device of `job` (job.hDevice), which also gets its log lines.
  explicit UsbParamChannel(LinkJob& job) : job_(job) {}
  bool SendParamCommand(uint8_t code, uint8_t payload[kParamPayloadBytes], uint8_t* reply,
                        size_t replyLength) override;

 private:
  LinkJob& job_;
};

// Closes the device and reopens it until a link check succeeds: six attempts, separated by waits
// of 4, 5, 6, 7 and 8 s. Gives up early (false) when the link is being stopped (jobClosing set
// and txRunning cleared). Transmit thread.
bool Reconnect(LinkJob& job);

// Fills `packet` with the job-control command `command` (kCmdJobCreate, kCmdJobStart; kCmdJobEnd,
// kCmdPause, kCmdResume, kCmdCancel and kCmdStateQuery without payload). Job create also sets
// job.layerDelayLines and job.copyGapLines. Returns false, logging the unknown number, for any
// other command. Thread that owns `packet`.
bool FillJobCommand(LinkJob& job, uint8_t command, uint8_t* packet);

// Fills the job's command area with `command` and sets cmdReplyState to kCmdWaiting;
// an unknown command is only logged (false, cmdReplyState unchanged). Job thread (while no
// command of it is in progress).
bool BuildJobCommand(uint8_t command, LinkJob& job);

// Hands job-control command `command` to the transmit thread and waits (100 ms polls) for its
// outcome. False at once when the transmit thread does not run; false when the exchange failed
// or the transmit thread ends meanwhile. When the job must stop, Job create and Job start are
// given up, and so is any command once the job is cancelled: the command is withdrawn and the
// call returns once its exchange is over (true only if the printer had acknowledged it by then).
// Job thread.
bool SendCommand(uint8_t command, LinkJob& job);

}  // namespace velmora
