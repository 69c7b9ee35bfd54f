/*
 * Moves the parameter block between the printer, memory and a job, and converts fields whose
 * stored form differs from the value in use. Reading replaces the whole block and then fills the
 * job from it; saving sends only the bytes that differ from a snapshot taken earlier, followed by
 * a commit. Both talk to the printer through the active parameter channel. The remaining functions
 * work on the block passed in and send nothing, so an edit reaches the printer only with a save.
 */
#include "params/printer_parameters.h"

#include <cstdio>

#include "params/param_channel.h"

namespace velmora {

namespace {

PrinterParameters gParameters{};

// 25 pairs fill bytes 4 to 53 and so fit the 56-byte payload.
constexpr size_t kPairsPerPayload = 25;
// Bytes 0 and 1 take the command code, which the channel writes; SendPairs fills bytes 2 and 3.
constexpr size_t kFirstPairByte = 4;

// Copies the printer's identity and head arrangement into the job, as every read does.
void CopyIntoJob(const PrinterParameters& block, JobParameterFields& job) {
  CopyBoardIdentity(block, job);

  const uint8_t select = block.headSelect();
  job.headLayout = select;
  job.headCountIndex = block.headCountIndex();
  job.nozzleType = block.headType();
  if (job.headCountIndex == 1) job.twoHeads = 1;
  // 4 remains when heads A and B are both selected or both absent. A select value of 0x10 gives 0,
  // 0x20 gives 1, and 0x30 keeps 4 and sets doubleHead.
  job.headFocus = 4;
  if (select == (kHeadA | kHeadB)) {
    job.doubleHead = 1;
  } else {
    job.doubleHead = 0;
    if (select & kHeadA) {
      job.headFocus = 0;
    } else if (select & kHeadB) {
      job.headFocus = 1;
    }
  }

  job.passCount = block.passSetting();
  job.feedCalibration = block.stepValue();
  // The pass count itself is not an array index: 6 passes become index 3, which selects byte 77
  // for the fine value and byte 48 for the vertical gap.
  const uint8_t t = PassIndexOf(block.passSetting());
  job.feedCorrection = GetStepFine(block, t);
  job.headBVerticalOffset = block.headGapVertical(t);
  // The job's resolution index comes from the job record; anything beyond the list counts as
  // its last entry so the read stays inside the array.
  const size_t r = job.xResIndex < 4 ? job.xResIndex : 3;
  job.bidirOffset = block.bidirValue(r);
}

// Sends one command-9 payload holding `pairs` (offset, value) pairs from byte 4 on.
bool SendPairs(uint8_t payload[kParamPayloadBytes], size_t pairs) {
  // The count byte is one more than the number of pairs, so a full payload of 25 carries 26. The
  // pairs must be in place before this call, since the check byte is computed from them.
  payload[2] = static_cast<uint8_t>(pairs + 1);
  payload[3] = PairChecksum(payload + kFirstPairByte, pairs);
  return ActiveParamChannel().SendParamCommand(kParamCodeWrite, payload, nullptr, 0);
}

}  // namespace

// The one-byte board versions widen to 16 bits here. Head and calibration fields of the job stay
// as they are.
void CopyBoardIdentity(const PrinterParameters& block, JobParameterFields& job) {
  job.mainBoardVersion = block.mainBoardVersion();
  job.carriageBoardVersion = block.carriageBoardVersion();
  job.carriageBoardSerial = block.carriageBoardSerial();
  job.mainBoardSerial = block.mainBoardSerial();
  job.machineCode = block.machineCode();
  job.mainBoardCode = block.mainBoardCode();
  job.carriageBoardCode = block.carriageBoardCode();
}

PrinterParameters& CurrentParameters() {
  return gParameters;
}
PrinterParameters* GetPrinterParameters() {
  return &gParameters;
}

uint8_t PassIndexOf(uint32_t passes) {
  switch (passes) {
    case 3:
      return 1;
    case 4:
      return 2;
    case 6:
      return 3;
    case 8:
      return 4;
    default:
      return 0;
  }
}

// The caller must set job.xResIndex beforehand, because it selects the bidirectional value copied
// into the job. A failed read leaves the job unchanged as well.
bool ReadParameters(PrinterParameters& block, JobParameterFields& job) {
  uint8_t payload[kParamPayloadBytes] = {};
  // The reply goes to a buffer first: a failed read leaves the block untouched even if the
  // channel wrote part of the reply.
  uint8_t reply[kParameterBlockBytes] = {};
  if (!ActiveParamChannel().SendParamCommand(kParamCodeRead, payload, reply, sizeof reply)) {
    return false;
  }
  std::memcpy(block.raw, reply, kParameterBlockBytes);
  CopyIntoJob(block, job);
  return true;
}

void CopyParametersOut(const PrinterParameters& block, uint8_t dst[kParameterBlockBytes]) {
  std::memcpy(dst, block.raw, kParameterBlockBytes);
}

// The new contents are assembled in a separate buffer, so the old identity bytes are picked up
// before the block is overwritten, and src may even point into the block itself.
void LoadParametersKeepIdentity(PrinterParameters& block, const uint8_t src[kParameterBlockBytes]) {
  uint8_t next[kParameterBlockBytes];
  std::memcpy(next, src, kParameterBlockBytes);
  std::memcpy(next + kIdentityOffset, block.raw + kIdentityOffset, kIdentityBytes);
  std::memcpy(block.raw, next, kParameterBlockBytes);
}

// Collects changed bytes in ascending offset order and sends a payload whenever 25 pairs are
// ready: 30 changes go out as 25 and 5, then the commit follows. The snapshot is not updated, so
// the caller must take a new one after a successful save or the same bytes count as changed next
// time.
uint8_t SaveParametersByDifference(const PrinterParameters& block,
                                   const uint8_t snapshot[kParameterBlockBytes], uint32_t& outCount,
                                   JobParameterFields& /*job*/) {
  // 63 whole words cover the 252 bytes exactly.
  if (std::memcmp(block.raw, snapshot, kParameterBlockBytes) == 0) return kSaveNoChange;

  uint8_t payload[kParamPayloadBytes] = {};
  size_t pairs = 0;
  uint32_t changed = 0;
  for (size_t offset = 0; offset < kParameterBlockBytes; ++offset) {
    if (block.raw[offset] == snapshot[offset]) continue;
    // The highest offset is 251, so it fits one byte.
    payload[kFirstPairByte + 2 * pairs] = static_cast<uint8_t>(offset);
    payload[kFirstPairByte + 2 * pairs + 1] = block.raw[offset];
    ++pairs;
    ++changed;
    if (pairs == kPairsPerPayload) {
      if (!SendPairs(payload, pairs)) return kSaveFailed;
      // Clearing keeps pairs of the full payload from trailing behind a shorter last one.
      std::memset(payload, 0, sizeof payload);
      pairs = 0;
    }
  }
  // When the changes are an exact multiple of 25 nothing is left over, and no empty payload is
  // sent.
  if (pairs > 0 && !SendPairs(payload, pairs)) return kSaveFailed;

  uint8_t commit[kParamPayloadBytes] = {};
  // An unacknowledged commit leaves the printer's stored parameters unchanged, so it is a
  // failed save, not a successful one.
  if (!ActiveParamChannel().SendParamCommand(kParamCodeCommit, commit, nullptr, 0)) {
    return kSaveFailed;
  }
  outCount = changed;
  return kSaveDone;
}

uint8_t PairChecksum(const uint8_t* pairs, size_t n) {
  uint8_t sum = 0;
  // Only the values count, not the offsets: values 200 and 100 add up to 300, which is stored as
  // 44.
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + pairs[2 * i + 1]);
  return sum;
}

uint8_t GetLeftToRight(const PrinterParameters& block) {
  return (block.directionFlags() & kLeftToRightBit) ? 1 : 0;
}

void SetLeftToRight(PrinterParameters& block, uint32_t flag) {
  uint8_t v = block.directionFlags();
  v = flag == 1 ? static_cast<uint8_t>(v | kLeftToRightBit)
                : static_cast<uint8_t>(v & ~kLeftToRightBit);
  block.setDirectionFlags(v);
}

uint8_t GetStartUpSpitMode(const PrinterParameters& block) {
  return (block.deviceFlags() & kDeviceFarEndSpit) ? 1 : 0;
}

void GetChannelColours(const PrinterParameters& block, uint8_t dst[32]) {
  std::memcpy(dst, block.raw + 9, 32);
}

void SetHeadChannelColours(PrinterParameters& block, const uint8_t src[8], size_t offset) {
  // With offset 24 the copy ends at byte 40; a larger one would run into the bidirectional values
  // from byte 41 on.
  if (offset > 24) return;
  std::memcpy(block.raw + 9 + offset, src, 8);
}

void GetDriverIo(const PrinterParameters& block, uint8_t dst[10]) {
  std::memcpy(dst, block.raw + 156, 10);
}

void SetDriverIo(PrinterParameters& block, const uint8_t src[10]) {
  std::memcpy(block.raw + 156, src, 10);
}

int32_t GetStepFine(const PrinterParameters& block, size_t passIndex) {
  const uint8_t v = block.stepFineRaw(passIndex);
  // 0x85 decodes to -5 and 0x05 to 5. A pass index above 4 reads as raw 0 and gives 0.
  return (v & 0x80) ? -static_cast<int32_t>(v & 0x7F) : static_cast<int32_t>(v);
}

bool SetStepFine(PrinterParameters& block, size_t passIndex, int32_t value) {
  if (passIndex >= 5 || value > 127 || value < -127) return false;
  // The magnitude has seven bits, which is why -128 was refused above; -5 is stored as 0x85.
  const uint8_t stored = value >= 0 ? static_cast<uint8_t>(value)
                                    : static_cast<uint8_t>(0x80 | static_cast<uint8_t>(-value));
  block.setStepFineRaw(passIndex, stored);
  return true;
}

uint16_t GetStartPositionMm(const PrinterParameters& block) {
  // Both in 1/600 inch.
  const int32_t a = 4 * static_cast<int32_t>(block.printStartPosition());
  // One unit of startOffset is 1/60 inch, hence the factor 10.
  const int32_t b = 10 * static_cast<int32_t>(block.startOffset()) + 512;
  if (a <= b) return 0;
  // An inch is 25.4 mm, so n/600 inch is n * 254 / 6000 mm, and adding 3000 rounds to the nearest.
  // Position 400 with startOffset 10 gives 1600 - 612 = 988, which becomes 42 mm.
  return static_cast<uint16_t>(((a - b) * 254 + 3000) / 6000);
}

void SetStartPositionMm(PrinterParameters& block, uint32_t mm) {
  // The same base offset as in GetStartPositionMm, here in whole millimetres: 2540 is 10 * 254 and
  // 130048 is 512 * 254. A startOffset of 10 gives 25.
  const uint32_t base = (2540u * block.startOffset() + 130048u) / 6000u;
  // 1016 is 4 * 254, which turns millimetres into 1/150 inch; base 25 plus 42 mm gives 395. The
  // 64-bit product cannot overflow for a large mm.
  const uint64_t position = (static_cast<uint64_t>(base) + mm) * 6000u / 1016u;
  block.setPrintStartPosition(static_cast<uint16_t>(position));
}

// Code 0x1234 with serial 321 gives "3400321". A 16-bit serial has at most five digits, so the
// text fits the local buffer.
size_t MachineIdText(const PrinterParameters& block, char* dst, size_t dstSize) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%02X%05d", block.machineCode() & 0xFF,
                              static_cast<int>(block.mainBoardSerial()));
  const size_t length = n > 0 ? static_cast<size_t>(n) : 0;
  if (dst && dstSize > 0) {
    // A short buffer gets a cut but terminated text, while the full length is still returned: a
    // dstSize of 5 holds "3400" and the result is 7. A null dst only yields the length.
    const size_t copied = length < dstSize ? length : dstSize - 1;
    std::memcpy(dst, text, copied);
    dst[copied] = '\0';
  }
  return length;
}

}  // namespace velmora
