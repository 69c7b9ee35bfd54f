// The part of the job record the printer link works on: the job-control command area and its
// hand-over, the link and job-state flags, the device, the swath being sent, what the "Job create"
// packet and the progress need of the job, and the error code. The pipeline's PrintJob completes
// it and answers what the link asks of the pipeline: what to do with the printer's block in the
// "Job create" reply and with a new feed value, and which swath to send next.
//
// Fields that one thread writes and another reads are std::atomic of the stated width; the rest
// belong to one thread at a time (see pipeline/print_job.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/log_file.h"
#include "link/swath.h"
#include "params/job_parameter_fields.h"

namespace velmora {

// Opaque handles owned by the link.
struct UsbHandle;
struct TxThreadHandle;

constexpr size_t kCommandAreaBytes = 64;

struct LinkJob : LogFile, JobParameterFields {
  // Job-control command area: the 64-byte packet of the command in progress. Word 0 is the
  // command kind (cmdId). Written by the job thread before cmdReplyState becomes kCmdWaiting,
  // read by the transmit thread after it saw kCmdWaiting.
  union {
    uint8_t cmdArea[kCommandAreaBytes];
    uint16_t cmdWords[kCommandAreaBytes / 2];
  };
  uint16_t cmdId() const { return cmdWords[0]; }

  std::atomic<uint8_t> cmdReplyState;  // CommandReplyState
  uint8_t spitInterval;
  uint16_t spitLength;
  uint8_t bidirFine;
  std::atomic<uint8_t> jobClosing;
  std::atomic<uint8_t> txRunning;
  std::atomic<uint8_t> txFailed;
  std::atomic<uint8_t> errorCode;
  std::atomic<uint8_t> queueOpen;
  std::atomic<uint8_t> printerPause;
  std::atomic<uint8_t> printerCancel;
  std::atomic<uint8_t> hostPause;
  std::atomic<uint8_t> hostCancel;
  std::atomic<uint8_t> pauseRequest;
  std::atomic<uint8_t> cancelRequest;
  std::atomic<uint8_t> awaitedReply;
  std::atomic<UsbHandle*> hDevice;
  std::atomic<TxThreadHandle*> hTxThread;
  Swath* pTxSwath;
  uint8_t dotClockMul;
  uint8_t dotClockDiv;
  char usbPid[16];
  char usbVid[16];
  std::atomic<uint8_t> spitCounter;
  uint8_t carriageSpeed;
  uint8_t seamless;
  std::atomic<uint8_t> printerResumed;
  uint16_t copies;
  std::atomic<uint16_t> copiesPrinted;
  uint16_t xResolution;
  uint16_t yResolution;
  uint32_t lineBits;
  uint32_t imageLines;
  uint32_t bitsPerPixel;
  std::atomic<uint32_t> printedLines;
  std::atomic<uint32_t> printedLinesInCopy;
  std::atomic<uint8_t> firstPasses;
  uint32_t copyGapLines;
  std::atomic<uint32_t> dotCount[4];

  // Identity of the job-control command hand-overs (see link/command_packet.h): cmdSequence
  // numbers each hand-over (job thread, before cmdReplyState becomes kCmdWaiting);
  // cmdReplySequence names the hand-over whose outcome cmdReplyState holds (transmit thread,
  // before the outcome); cmdWithdrawn names a hand-over the job thread has given up (job thread).
  std::atomic<uint32_t> cmdSequence;
  std::atomic<uint32_t> cmdReplySequence;
  std::atomic<uint32_t> cmdWithdrawn;

  // Lines of delay between the two layers of a double-head print, set when "Job create" is
  // prepared (yResolution x 2.5999999046325684).
  int32_t layerDelayLines;

  // The printer accepted "Job create" and sent its parameter block (`length` bytes): the job sets
  // itself up for this printer (the print base setup). False when it cannot, which fails the
  // reply. Transmit thread, while the job thread waits for the reply.
  virtual bool PrinterBlockReceived(const uint8_t* block, size_t length) = 0;

  // The printer reported a new paper-feed value during the job (now in feedCalibration): the job
  // recomputes its feed geometry. Transmit thread, between two swaths.
  virtual void FeedCalibrationChanged() = 0;

  // The swath source. The next swath to send, moved to the sending state; nullptr when none is
  // ready or the queue has not opened yet. Transmit thread.
  virtual Swath* TakeReadySwath() = 0;
  // `swath`, taken by TakeReadySwath, has been sent in full: its slot is free again. Transmit
  // thread.
  virtual void SwathSent(Swath& swath) = 0;

 protected:
  ~LinkJob() = default;
};

// True when the printer cancelled the job or the stored error counts as a cancel (17, 10, 31).
bool JobCancelled(const LinkJob& job);

// True when the job must stop: host or printer cancel, any error, or a failed transmit thread.
// Every loop of the pipeline polls it.
bool JobMustStop(const LinkJob& job);

}  // namespace velmora
