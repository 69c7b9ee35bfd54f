// The job record: everything one print job needs, shared by the job thread, the transmit thread,
// the translation thread and the GUI thread. PrintJob adds to the link's part (LinkJob, which
// holds the parameter-block fields and the log file) what only the pipeline uses: the reader and
// pass state, the job geometry, the swath ring and the job's buffers.
//
// Fields that one thread writes and another reads (the link flags, the pause and cancel flags,
// the reply state, the queue state, the progress counters, errorCode) are std::atomic of the
// stated width; the rest belong to one thread at a time: the geometry is written by the print
// base setup inside the "Job create" reply while the job thread waits for that reply, and read
// afterwards by both.
//
// One process-wide instance is reached through CurrentJob(); every operation takes the record it
// works on as a parameter so that tests can use instances of their own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "link/link_job.h"

namespace velmora {

// The RIP that produced a print file.
enum class RipKind : uint8_t { Wasatch = 0, PhotoPrint = 1, Aicolor = 2, Parvex = 3 };

// The value a RipKind has in the u8 `ripKind` fields of the job, the request and the settings.
constexpr uint8_t RipKindValue(RipKind kind) {
  return static_cast<uint8_t>(kind);
}

// What the main window hands to the job thread; the window keeps it alive until the thread ends.
struct JobRequest {
  char path[512];       // print file path, NUL-terminated
  uint8_t option;       // option check boxes, written by the job thread; not used further
  uint8_t ripKind;      // RipKind from the RIP radio buttons, written by the job thread
  void* hDialog;        // the main dialog
  uint32_t translated;  // non-zero: print the translated temporary file instead of `path`
};

constexpr size_t kSwathSlots = 6;

struct PrintJob final : LinkJob {
  uint8_t bidirectional;
  uint8_t fixedDirection;
  uint8_t featherLevel;
  uint16_t headBOffsetForward;
  uint16_t headBOffsetReverse;
  uint8_t colourIndex;
  std::atomic<uint8_t> queueReadIndex;
  std::atomic<uint8_t> queueWriteIndex;
  std::atomic<uint8_t> queueCount;
  Swath swathSlots[kSwathSlots];
  uint8_t* pPassBuffer[5];
  Swath* pOpenSwath;
  uint8_t swathPending;
  uint8_t colourSequence[4][8];
  uint8_t fileJob;
  uint8_t patternJob;
  uint8_t patternKind;
  uint8_t waveReady;
  uint16_t featherRows;
  uint8_t passEmpty;
  uint8_t reverse;
  uint8_t passIndex;
  uint8_t colourCount;
  uint8_t ripKind;
  std::atomic<uint8_t> buffersAllocated;
  std::atomic<uint16_t> copyIndex;
  uint32_t printLengthMm;
  uint16_t rowOffset[8];
  uint16_t historyRows;
  uint16_t roundRowsFilled;
  uint16_t maxPrintWidthMm;
  uint16_t carriageOffset;
  uint16_t swathSpan;
  uint16_t passStartRow;
  uint16_t roundRows;
  uint16_t roundPasses;
  uint16_t stepLines;
  uint16_t stepMotorSteps;
  uint16_t laneOffset[8];
  uint8_t laneRow[8];
  uint32_t lengthMm;
  std::atomic<uint32_t> swathNumber;
  uint32_t passNumber;
  uint32_t swathLimit;
  uint32_t emptySteps;
  uint32_t swathBufferSize;
  uint32_t lineNumber;
  uint32_t linesFed;
  uint32_t lineBytes;
  uint32_t rowStride;
  uint32_t rowLeadBytes;
  uint32_t rowTailBytes;
  uint32_t colourBarBytes;
  uint32_t marginBytes;
  uint32_t passFirstByte;
  uint32_t passEndByte;
  uint32_t swathDataBytes;
  std::atomic<uint32_t> linesTaken;
  std::atomic<uint32_t> totalLines;
  double stepsPerLine;
  char filePath[256];
  uint8_t* pRowOut;
  uint8_t* pRowOutB;
  uint8_t* pPatternBuffer;
  uint8_t* lanePtr[8][4];
  uint8_t* pStaging;
  std::atomic<uint8_t> inkSelection;
  uint8_t clockLead;
  uint8_t dotClockMulB;
  uint8_t dotClockDivB;
  uint32_t fileRowBytes;
  uint8_t lineFormat;
  uint32_t roundAdvanceRows;
  uint32_t feedTotal;
  uint8_t whiteRate;
  uint8_t whiteMask;
  uint8_t randomHalf[256];
  uint8_t randomEighth[256];
  uint8_t keepFeathering;
  uint32_t translatedInput;

  // JobStart gave up "Job create" before the printer accepted it: there is no printer job to
  // wait for or to end. Job thread.
  uint8_t createWithdrawn;

  // What the link asks of the pipeline (pipeline/print_job_link.cpp).
  bool PrinterBlockReceived(const uint8_t* block, size_t length) override;
  void FeedCalibrationChanged() override;
  Swath* TakeReadySwath() override;
  void SwathSent(Swath& swath) override;
};

// The one process-wide job record. Any thread.
PrintJob& CurrentJob();

// Resets every field of `job` to zero. Only while no other thread uses the record.
void ClearJob(PrintJob& job);

}  // namespace velmora
