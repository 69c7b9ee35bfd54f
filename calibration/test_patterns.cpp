// The two patterns drawn straight into the staging buffer: the nozzle check and the verticality
// check.
#include <algorithm>
#include <cstring>

#include "calibration/test_print.h"
#include "link/log.h"
#include "params/printer_parameters.h"
#include "pipeline/swath_queue.h"

namespace velmora {

namespace {

constexpr uint8_t kNozzleCheckSpeed = 25;
constexpr uint32_t kColumnGroups = 100;
constexpr uint32_t kGroupBytes = 16;

// Feed, byte range and data length of the pattern's passes. `twoHeadMargin` is the extra head
// span of a two-head job (20 for the nozzle check, 10 for the verticality check).
void PatternTail(PrintJob& job, uint32_t twoHeadMargin) {
  job.stepMotorSteps = static_cast<uint16_t>(job.passCount * job.stepMotorSteps);
  job.passFirstByte = 0;
  job.passEndByte = job.lineBits >> 3;
  const uint32_t f = job.dotClockDivB;
  const uint32_t span = job.rowOffset[0] + (job.doubleHead == 1 ? twoHeadMargin : 0);
  job.swathSpan = static_cast<uint16_t>(f == 0 ? span : (span + f - 1) / f * f);
  job.swathDataBytes = (job.swathSpan + 2 * job.passEndByte + 128) * 3200;
}

void ClearStaging(PrintJob& job) {
  if (job.pStaging != nullptr) std::memset(job.pStaging, 0, job.swathBufferSize);
}

}  // namespace

uint8_t NozzleBlockLane(uint32_t block) {
  static const uint8_t kLane[8] = {0, 2, 1, 3, 3, 1, 2, 0};
  return kLane[(block / 3) % 8];
}

uint8_t NozzleBlockMask(uint32_t block) {
  // Groups 0, 1, 4, 5 use the lane's first row, 2, 3, 6, 7 its second; small, large, small.
  const bool secondRow = ((block / 3) % 8) % 4 >= 2;
  const bool large = block % 3 == 1;
  if (secondRow) return large ? 0xF0 : 0x50;
  return large ? 0x0F : 0x05;
}

void NozzleCheckPattern(PrintJob& job) {
  job.carriageSpeed = kNozzleCheckSpeed;
  Log(job, "喷嘴测试 speed:%d, Num:%d/%d", job.carriageSpeed, 0,
      CurrentParameters().nozzleTestCount());
  ClearStaging(job);
  if (job.pStaging != nullptr) {
    for (uint32_t block = 0; block < kNozzleBlocks; ++block) {
      const uint32_t begin = kNozzleBlockStride * block;
      const uint32_t end = std::min(begin + kNozzleBlockBytes, job.swathBufferSize);
      const uint8_t mask = NozzleBlockMask(block);
      // The block starts on a multiple of 4: its lane's bytes are begin + lane, + 4, ...
      for (uint32_t b = begin + NozzleBlockLane(block); b < end; b += 4) job.pStaging[b] |= mask;
    }
  }
  PatternTail(job, 20);
  job.swathLimit = 1;
  QueueSwath(job);
}

void VerticalityPattern(PrintJob& job, bool rightToLeft) {
  job.reverse = rightToLeft ? 1 : 0;
  Log(job, "喷嘴测试 speed:%d, Num:%d/%d", job.carriageSpeed, 0,
      CurrentParameters().nozzleTestCount());
  ClearStaging(job);
  if (job.pStaging != nullptr) {
    for (uint32_t k = 0; k < kVerticalityLines; ++k) {
      const uint32_t column = kVerticalityFirstColumn + kVerticalityLinePitch * k;
      for (uint32_t g = 0; g < kColumnGroups; ++g) {
        // Slot 0, lane 3, head A: large drops on both rows of the lane, both halves.
        const uint64_t b = uint64_t{column} * kPatternColumnBytes + g * kGroupBytes + 3;
        if (b < job.swathBufferSize) job.pStaging[b] = 0xFF;
      }
    }
  }
  PatternTail(job, 10);
  job.swathLimit = 2;
  QueueSwath(job);
  QueueSwath(job);
}

}  // namespace velmora
