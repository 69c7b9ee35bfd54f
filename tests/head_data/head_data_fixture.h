// A small job with buffers for head-data tests: 300 x 600 dpi, one head A with colour codes
// 3, 0, 1, 2 in rows 0..3 (mirrored in rows 7..4), rows of `rowStride` bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "pipeline/head_data.h"
#include "pipeline/print_base.h"
#include "pipeline/print_job.h"

namespace velmora::testing {

struct HeadGeometry {
  uint16_t xResolution = 300;
  uint16_t yResolution = 600;
  uint32_t rowStride = 12;
  uint16_t featherRows = 0;
  uint32_t colourBarBytes = 0;
};

class HeadDataJob {
 public:
  explicit HeadDataJob(const HeadGeometry& g = {}) : job_(std::make_unique<PrintJob>()) {
    PrintJob& j = *job_;
    j.xResolution = g.xResolution;
    j.yResolution = g.yResolution;
    j.passCount = static_cast<uint8_t>(g.yResolution / 300);
    j.dotClockMulB = 1;
    j.dotClockDivB = 2;
    const uint32_t q = uint32_t{g.xResolution} * 100 / 150;
    const uint32_t f[8] = {150, 144, 102, 96, 54, 48, 6, 0};
    for (int i = 0; i < 8; ++i) j.rowOffset[i] = static_cast<uint16_t>(q * f[i] / 100);
    j.rowStride = g.rowStride;
    j.featherRows = g.featherRows;
    j.stepLines =
        static_cast<uint16_t>((400 - g.featherRows - j.passCount) / j.passCount * j.passCount + 1);
    j.colourBarBytes = g.colourBarBytes;
    j.colourCount = 5;
    const uint8_t seq[8] = {3, 0, 1, 2, 2, 1, 0, 3};
    std::memcpy(j.colourSequence[0], seq, 8);
    j.whiteMask = 0xFF;
    j.whiteRate = 100;
    EXPECT_TRUE(AllocateBuffers(j));
  }
  ~HeadDataJob() { FreeBuffers(*job_); }

  PrintJob& job() { return *job_; }
  size_t StagingBytes() const { return job_->swathBufferSize; }
  size_t PassBytes() const { return PassBufferBytes(*job_); }

  // Sets pixel `pixel` (0 = left end, top bits of byte 0) of pass-buffer row `row` of `plane`.
  void SetPixel(int plane, size_t row, uint32_t pixel, uint8_t value) {
    uint8_t& b = job_->pPassBuffer[plane][row * job_->rowStride + pixel / 4];
    const int shift = 6 - 2 * static_cast<int>(pixel % 4);
    b = static_cast<uint8_t>((b & ~(3 << shift)) | (value << shift));
  }
  uint8_t GetPixel(int plane, size_t row, uint32_t pixel) const {
    const uint8_t b = job_->pPassBuffer[plane][row * job_->rowStride + pixel / 4];
    return (b >> (6 - 2 * static_cast<int>(pixel % 4))) & 3;
  }

  // Points pRowOut (and pRowOutB) at row `row` of `plane` and builds that plane.
  void BuildPlane(int plane, size_t row = 0) {
    job_->colourIndex = static_cast<uint8_t>(plane);
    job_->pRowOut = job_->pPassBuffer[plane] + row * job_->rowStride;
    job_->pRowOutB = job_->pRowOut;
    BuildPlanePass(*job_);
  }

  // The non-zero bytes of the staging buffer as (offset, value).
  std::vector<std::pair<uint32_t, uint8_t>> StagingBytesSet() const {
    std::vector<std::pair<uint32_t, uint8_t>> out;
    for (uint32_t i = 0; i < job_->swathBufferSize; ++i) {
      if (job_->pStaging[i] != 0) out.emplace_back(i, job_->pStaging[i]);
    }
    return out;
  }

 private:
  std::unique_ptr<PrintJob> job_;
};

}  // namespace velmora::testing
