// Building passes into swaths: the empty test, the swath header, and folding runs of empty passes
// into one paper-advance swath.
#include <algorithm>
#include <cstring>

#include "link/log.h"
#include "params/printer_parameters.h"
#include "pipeline/head_data.h"
#include "pipeline/swath_queue.h"

namespace velmora {

namespace {

constexpr uint32_t kNozzles = 400;
constexpr uint32_t kPassBufferRowsPerPass = 4000;  // rows of a pass buffer per passCount
constexpr uint32_t kColumnGroupBytes = 3200;
constexpr uint32_t kDataLengthUnit = 320;
constexpr size_t kPrintModeByte = 216;

bool AllZero(const uint8_t* p, size_t n) {
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    if (w != 0) return false;
  }
  for (; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// True when rows [firstRow, firstRow + rows) of every pass buffer hold no dot. The range is cut to
// the buffer's rows; rows outside it hold nothing.
bool PassWindowEmpty(const PrintJob& job, int64_t firstRow, int64_t rows) {
  const int64_t bufferRows = static_cast<int64_t>(job.passCount) * kPassBufferRowsPerPass;
  const int64_t begin = std::clamp<int64_t>(firstRow, 0, bufferRows);
  const int64_t end = std::clamp<int64_t>(firstRow + rows, 0, bufferRows);
  if (end <= begin) return true;
  for (uint8_t* buffer : job.pPassBuffer) {
    if (buffer == nullptr) continue;
    const size_t offset = static_cast<size_t>(begin) * job.rowStride;
    const size_t length = static_cast<size_t>(end - begin) * job.rowStride;
    if (!AllZero(buffer + offset, length)) return false;
  }
  return true;
}

uint16_t SwathSpanOf(const PrintJob& job) {
  const uint32_t div = job.dotClockDivB;
  if (div == 0) return 0;
  return static_cast<uint16_t>((job.rowOffset[0] + div + 19) / div * div);
}

}  // namespace

bool BeginPass(PrintJob& job) {
  if (job.swathNumber.load() >= job.swathLimit || job.roundPasses == 0 ||
      job.buffersAllocated == 0) {
    job.passEmpty = 1;
    return false;
  }
  job.passIndex = static_cast<uint8_t>(job.passNumber % job.roundPasses);
  uint16_t startRow = static_cast<uint16_t>(job.passIndex * job.stepLines);
  if (job.doubleHead) startRow = static_cast<uint16_t>(startRow + job.layerDelayLines);
  job.passStartRow = startRow;

  int64_t windowStart = startRow;
  int64_t windowRows = static_cast<int64_t>(job.passCount) * kNozzles;
  if (job.doubleHead) {
    windowStart -= job.layerDelayLines;
    windowRows += job.layerDelayLines;
  }
  if (PassWindowEmpty(job, windowStart, windowRows)) {
    job.passEmpty = 1;
    return false;
  }
  job.passFirstByte = 0;
  job.passEndByte = job.rowStride;

  job.feedTotal += job.stepLines;
  if (static_cast<int64_t>(job.feedTotal) > static_cast<int64_t>(job.layerDelayLines) + kNozzles) {
    job.firstPasses = 0;
  }

  job.passEmpty = 0;
  SetWhiteMask(job);
  job.swathSpan = SwathSpanOf(job);
  job.swathDataBytes = (job.swathSpan + 2 * job.rowStride + 128) * kColumnGroupBytes;
  return true;
}

namespace {

// Head data bytes a swath sends: whole 320-byte units, never more than a slot's buffer holds.
uint32_t HeadDataLength(const PrintJob& job) {
  const uint32_t length =
      (job.swathDataBytes + kDataLengthUnit - 1) / kDataLengthUnit * kDataLengthUnit;
  return std::min(length, job.swathBufferSize / kDataLengthUnit * kDataLengthUnit);
}

// The swath header of the pass just built (and the lines fed so far).
void WriteSwathHeader(PrintJob& job, Swath& s) {
  // Carriage positions in 1/150 inch; the division truncates at each step, left to right.
  uint32_t start = 0;
  uint32_t end = 0;
  if (job.dotClockDivB != 0) {
    const uint32_t a = job.passFirstByte * 4 / job.dotClockDivB * job.dotClockMulB;
    const uint32_t b =
        (job.swathSpan + job.passEndByte * 4) / job.dotClockDivB * job.dotClockMulB + job.clockLead;
    start = job.reverse ? b : a;
    end = job.reverse ? a : b;
  }
  start += job.carriageOffset;
  end += job.carriageOffset;

  SetSwathAdvanceLines(s, job.stepLines);
  const uint64_t cap =
      job.seamless ? static_cast<uint64_t>(job.copies) * job.imageLines + job.copyGapLines
                   : (static_cast<uint64_t>(job.imageLines) + job.copyGapLines) * job.copies;
  const uint64_t fed = std::min<uint64_t>(static_cast<uint64_t>(job.linesFed) + job.stepLines, cap);
  job.linesFed = static_cast<uint32_t>(fed);
  SetSwathLinesFed(s, job.linesFed);
  Log(job, "打印行 = %d - %d - %d - %d - %d", job.linesFed, job.imageLines, job.copyGapLines,
      job.copies, job.stepLines);

  SetHeaderU8(s, swath_header::kZero0, 0);
  SetHeaderU8(s, swath_header::kZero1, 0);
  SetSwathDirection(s, job.reverse);
  SetSwathLastFlag(s, 0);
  SetSwathPrintMode(s, CurrentParameters().Byte(kPrintModeByte));
  SetSwathSpitMode(s, 0);
  SetSwathSpeed(s, static_cast<uint16_t>(job.carriageSpeed * 600));
  SetSwathStartPos(s, static_cast<uint16_t>(start));
  SetSwathEndPos(s, static_cast<uint16_t>(end));
  SetHeaderU16(s, swath_header::kZero12, 0);
  SetHeaderU16(s, swath_header::kZero18, 0);
  SetSwathNumberOf(s, job.swathNumber.load());
  SetHeaderU16(s, swath_header::kZero24, 0);
  SetHeaderU16(s, swath_header::kZero26, 0);
  SetSwathAdvanceSteps(s, job.stepMotorSteps);

  Log(job, "Create Swath%d, %d, pos:%d-%d Csteps:%d, lines:%d,Set:%X-%X", job.swathNumber.load(),
      job.reverse, static_cast<uint16_t>(start), static_cast<uint16_t>(end), job.stepMotorSteps,
      job.linesFed, 0, 0);
}

// Before the slot of a pass with data: the pending empty steps go out as one advance swath (none
// before the first swath or right after a flush).
void SendPendingEmptySteps(PrintJob& job) {
  if (job.emptySteps > 0 && job.swathPending == 1) {
    SendEmptySteps(static_cast<uint32_t>(job.stepMotorSteps) * job.emptySteps, job, 0);
  }
  job.emptySteps = 0;
  job.swathPending = 1;
}

// The slot just filled becomes the open one; the previous open slot is ready to send.
void OpenSlot(PrintJob& job, Swath* slot) {
  if (job.pOpenSwath != nullptr) SetSwathState(job.pOpenSwath, kSwathReady);
  job.pOpenSwath = slot;
}

}  // namespace

void BuildPass(PrintJob& job) {
  if (!BeginPass(job)) return;
  // Every colour plane of the pass: pRowOut is row passStartRow of the plane's pass buffer (and
  // with doubleHead pRowOutB row passStartRow - layerDelayLines + headBVerticalOffset), encoded in
  // one sweep over the head data with the same result as one BuildPlanePass per plane.
  BuildPassPlanes(job);
}

void BuildPassReference(PrintJob& job) {
  if (job.pStaging != nullptr) std::memset(job.pStaging, 0, job.swathBufferSize);
  BuildPass(job);
}

void BuildPassIntoSlot(PrintJob& job, Swath& slot) {
  // The head data goes straight into the slot it is sent from: every byte written once.
  const uint32_t length = slot.data == nullptr ? 0 : HeadDataLength(job);
  if (length > 0) BuildPassPlanesInto(job, slot.data, length);
  slot.dataLength = length;
  WriteSwathHeader(job, slot);
}

bool BuildAndQueuePass(PrintJob& job) {
  if (!BeginPass(job)) {
    job.passNumber += 1;
    return QueueSwath(job);
  }
  SendPendingEmptySteps(job);
  Swath* slot = AcquireSlot(job);
  if (slot == nullptr || JobMustStop(job)) {
    job.passNumber += 1;
    return false;
  }
  BuildPassIntoSlot(job, *slot);
  job.passNumber += 1;
  OpenSlot(job, slot);
  return true;
}

void FillSwath(PrintJob& job, Swath* slot) {
  if (slot == nullptr) return;
  Swath& s = *slot;
  uint32_t length = HeadDataLength(job);
  if (s.data == nullptr || job.pStaging == nullptr) length = 0;
  if (length > 0) std::memcpy(s.data, job.pStaging, length);
  s.dataLength = length;
  WriteSwathHeader(job, s);
}

void SendEmptySteps(uint32_t steps, PrintJob& job, uint32_t last) {
  if (job.printerCancel == 1) return;
  Log(job, "EmptySteps: %d-%d\n", steps, last);
  Swath* slot = AcquireSlot(job);
  if (slot == nullptr) {
    Log(job, "EmptySwathPswath=NULL\r\n");
    return;
  }
  // The other header fields keep the values of the slot's previous swath.
  slot->dataLength = 0;
  SetSwathNumberOf(*slot, job.swathNumber.load());
  SetSwathAdvanceSteps(*slot, steps);
  SetSwathLastFlag(*slot, last == 1 ? 1 : 0);
  SetSwathState(slot, kSwathReady);
}

bool QueueSwath(PrintJob& job) {
  if (job.passEmpty) {
    if (job.pOpenSwath != nullptr) {
      SetSwathState(job.pOpenSwath, kSwathReady);
      job.pOpenSwath = nullptr;
    }
    Log(job, "swath%d empty\n", job.passNumber - 1);
    job.emptySteps += 1;
    return true;
  }
  SendPendingEmptySteps(job);

  Swath* slot = AcquireSlot(job);
  if (slot == nullptr || JobMustStop(job)) return false;
  FillSwath(job, slot);
  OpenSlot(job, slot);
  return true;
}

}  // namespace velmora
