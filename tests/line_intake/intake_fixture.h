// A job with hand-made pass buffers and the geometry of 300 x 600 dpi without feathering
// (passCount 2, stepLines 399, 10 passes and 3990 lines a round, 4000 rows kept), so that line
// storage, rounds and flushes can be followed row by row.
#pragma once

#include <array>
#include <vector>

#include "pipeline/line_intake.h"
#include "pipeline/swath_queue.h"
#include "support/job_fixture.h"

namespace velmora::testing {

class IntakeFixture : public JobFixture {
 protected:
  static constexpr uint32_t kLineBytes = 12;
  static constexpr uint32_t kLead = 3;
  static constexpr uint32_t kStride = 18;

  void SetUp() override { OpenLog(); }

  // Lays out the job for `passCount` passes per line.
  void Layout(uint8_t passCount, uint32_t imageLines) {
    PrintJob& j = job();
    j.passCount = passCount;
    j.colourCount = 5;
    j.imageLines = imageLines;
    j.lineBytes = kLineBytes;
    j.rowLeadBytes = kLead;
    j.rowTailBytes = kStride - kLead - kLineBytes;
    j.rowStride = kStride;
    j.stepLines = static_cast<uint16_t>((400 - passCount) / passCount * passCount + 1);
    j.historyRows = static_cast<uint16_t>(2000 * passCount);
    j.roundPasses = static_cast<uint16_t>(5 * passCount);
    j.roundRows = static_cast<uint16_t>(j.stepLines * 5 * passCount);
    j.roundAdvanceRows = j.roundRows;
    j.swathLimit = 0xFFFFFFFF;
    j.swathBufferSize = 6400;
    staging_.assign(j.swathBufferSize, 0);
    j.pStaging = staging_.data();
    for (size_t p = 0; p < 5; ++p) {
      buffers_[p].assign(static_cast<size_t>(passCount) * 4000 * kStride, 0);
      j.pPassBuffer[p] = buffers_[p].data();
    }
    j.buffersAllocated = 1;  // the buffers are the fixture's; FreeBuffers is never called
    j.txRunning = 1;
  }

  // Delivers one image line: all five planes, each plane's bytes filled with `value`.
  bool Line(uint8_t value) {
    std::array<uint8_t, kLineBytes> bytes;
    bytes.fill(value);
    for (uint8_t p = 0; p < 5; ++p) {
      if (!LineIntake(job(), p, kLineBytes, bytes.data())) return false;
    }
    return true;
  }

  const uint8_t* Row(size_t plane, size_t row) const {
    return buffers_[plane].data() + row * kStride;
  }

  std::vector<uint8_t> staging_;
  std::array<std::vector<uint8_t>, 5> buffers_;
};

}  // namespace velmora::testing
