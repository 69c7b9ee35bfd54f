// The job record: everything one print job needs, shared by the job thread, the transmit thread,
// the translation thread and the GUI thread.
//
// Fields are listed in their order and width. Fields that one thread writes and another reads
// (the link flags, the pause and cancel flags, the reply state, the queue state, the progress
// counters, errorCode) are std::atomic of the stated width; the rest belong to one thread at a
// time: the geometry is written by the print base setup inside the "Job create" reply while the
// job thread waits for that reply, and read afterwards by both.
//
// One process-wide instance is reached through CurrentJob(); every operation takes the record it
// works on as a parameter so that tests can use instances of their own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace velmora {

// The RIP that produced a print file.
enum class RipKind : uint8_t { Wasatch = 0, PhotoPrint = 1, Aicolor = 2, Parvex = 3 };

// What the main window hands to the job thread; the window keeps it alive until the thread ends.
struct JobRequest {
  char path[512];       // print file path, NUL-terminated
  uint8_t option;       // option check boxes, written by the job thread; not used further
  uint8_t ripKind;      // RipKind from the RIP radio buttons, written by the job thread
  void* hDialog;        // the main dialog
  uint32_t translated;  // non-zero: print the translated temporary file instead of `path`
};

// Slot states of the swath ring.
enum SwathState : uint8_t {
  kSwathFree = 0,
  kSwathBuilding = 1,  // taken by the builder (being filled or held open)
  kSwathReady = 2,     // ready to send
  kSwathSending = 3,   // taken by the transmitter
};

constexpr size_t kSwathHeaderBytes = 36;
constexpr size_t kSwathSlots = 6;

// One carriage pass as the printer receives it: header and head data.
struct Swath {
  std::atomic<uint8_t> state;         // SwathState; the hand-over between the two threads
  uint8_t header[kSwathHeaderBytes];  // little-endian swath header
  uint8_t* data;                      // swathBufferSize bytes, owned by the job
  uint32_t dataLength;                // bytes of head data to send, a multiple of 320
};

// Opaque handles owned by the link.
struct UsbHandle;
struct TxThreadHandle;

constexpr size_t kCommandAreaBytes = 64;

struct PrintJob {
  // Job-control command area: the 64-byte packet of the command in progress. Word 0 is the
  // command kind (cmdId). Written by the job thread before cmdReplyState becomes 1, read by the
  // transmit thread after it saw 1.
  union {
    uint8_t cmdArea[kCommandAreaBytes];
    uint16_t cmdWords[kCommandAreaBytes / 2];
  };
  uint16_t cmdId() const { return cmdWords[0]; }

  std::atomic<uint8_t> cmdReplyState;  // 1 waiting to be sent, 2 failed, 4 acknowledged, 0 idle
  uint8_t bidirectional;
  uint8_t fixedDirection;
  uint8_t headFocus;
  uint8_t headLayout;
  uint8_t headCountIndex;
  uint8_t nozzleType;
  uint8_t featherLevel;
  uint8_t spitInterval;
  uint16_t mainBoardVersion;
  uint16_t carriageBoardVersion;
  uint16_t carriageBoardSerial;
  uint16_t mainBoardSerial;
  uint16_t machineCode;
  uint16_t mainBoardCode;
  uint16_t carriageBoardCode;
  uint32_t feedCalibration;
  int32_t feedCorrection;
  uint16_t spitLength;
  uint16_t headBOffsetForward;
  uint16_t headBOffsetReverse;
  uint16_t headBVerticalOffset;
  uint16_t bidirOffset;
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
  uint8_t colourIndex;
  std::atomic<UsbHandle*> hDevice;
  std::atomic<TxThreadHandle*> hTxThread;
  std::atomic<uint8_t> queueReadIndex;
  std::atomic<uint8_t> queueWriteIndex;
  std::atomic<uint8_t> queueCount;
  Swath swathSlots[kSwathSlots];
  uint8_t* pPassBuffer[5];
  Swath* pOpenSwath;
  Swath* pTxSwath;
  uint8_t dotClockMul;
  uint8_t dotClockDiv;
  char logPath[512];
  char usbPid[16];
  char usbVid[16];
  uint8_t swathPending;
  std::atomic<uint8_t> logEnabled;
  uint8_t colourSequence[4][8];
  uint8_t xResIndex;
  std::atomic<uint8_t> spitCounter;
  uint8_t fileJob;
  uint8_t patternJob;
  uint8_t patternKind;
  uint8_t twoHeads;
  uint8_t waveReady;
  uint8_t doubleHead;
  uint16_t featherRows;
  uint8_t passEmpty;
  uint8_t reverse;
  uint8_t passCount;
  uint8_t passIndex;
  uint8_t colourCount;
  uint8_t carriageSpeed;
  uint8_t ripKind;
  std::atomic<uint8_t> buffersAllocated;
  uint8_t seamless;
  std::atomic<uint8_t> printerResumed;
  uint16_t copies;
  std::atomic<uint16_t> copyIndex;
  std::atomic<uint16_t> copiesPrinted;
  uint32_t printLengthMm;
  uint16_t rowOffset[8];
  uint16_t historyRows;
  uint16_t roundRowsFilled;
  uint16_t maxPrintWidthMm;
  uint16_t carriageOffset;
  uint16_t swathSpan;
  uint16_t passStartRow;
  uint16_t xResolution;
  uint16_t yResolution;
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
  uint32_t lineBits;
  uint32_t imageLines;
  uint32_t bitsPerPixel;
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
  std::atomic<uint32_t> printedLines;
  std::atomic<uint32_t> printedLinesInCopy;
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
  std::atomic<uint8_t> firstPasses;
  uint32_t feedTotal;
  uint8_t whiteRate;
  uint8_t whiteMask;
  uint32_t copyGapLines;
  uint8_t randomHalf[256];
  uint8_t randomEighth[256];
  uint8_t keepFeathering;
  std::atomic<uint32_t> dotCount[4];
  uint32_t translatedInput;

  // Identity of the job-control command hand-overs (see link/command_packet.h): cmdSequence
  // numbers each hand-over (job thread, before cmdReplyState becomes 1); cmdReplySequence names
  // the hand-over whose outcome cmdReplyState holds (transmit thread, before the outcome);
  // cmdWithdrawn names a hand-over the job thread has given up (job thread).
  std::atomic<uint32_t> cmdSequence;
  std::atomic<uint32_t> cmdReplySequence;
  std::atomic<uint32_t> cmdWithdrawn;
  // JobStart gave up "Job create" before the printer accepted it: there is no printer job to
  // wait for or to end. Job thread.
  uint8_t createWithdrawn;

  // The one job-wide value kept beside the record: lines of delay between the two layers of a
  // double-head print, set when "Job create" is prepared (yResolution x 2.5999999046325684).
  int32_t layerDelayLines;
};

static_assert(std::is_standard_layout_v<PrintJob>);
static_assert(offsetof(PrintJob, cmdArea) == 0);

// The one process-wide job record. Any thread.
PrintJob& CurrentJob();

// Resets every field of `job` to zero. Only while no other thread uses the record.
void ClearJob(PrintJob& job);

// True when the printer cancelled the job or the stored error counts as a cancel (17, 10, 31).
bool JobCancelled(const PrintJob& job);

// True when the job must stop: host or printer cancel, any error, or a failed transmit thread.
// Every loop of the pipeline polls it.
bool JobMustStop(const PrintJob& job);

}  // namespace velmora
