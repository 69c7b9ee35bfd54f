// A job with a hand-made swath ring (no print base setup): six slot buffers and a staging
// buffer of its own, so the queue can be driven pass by pass.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "pipeline/swath_queue.h"
#include "support/job_fixture.h"

namespace velmora::testing {

constexpr uint32_t kTestBufferBytes = 6400;
constexpr uint16_t kTestStepSteps = 100;

struct Taken {
  uint32_t number;
  uint32_t dataLength;
  uint32_t advanceSteps;
  uint8_t lastFlag;
  uint8_t firstByte;
};

class QueueFixture : public JobFixture {
 protected:
  void SetUp() override {
    OpenLog();
    PrintJob& j = job();
    j.swathBufferSize = kTestBufferBytes;
    staging_.assign(kTestBufferBytes, 0);
    j.pStaging = staging_.data();
    for (size_t i = 0; i < kSwathSlots; ++i) {
      slotData_[i].assign(kTestBufferBytes, 0);
      j.swathSlots[i].data = slotData_[i].data();
    }
    j.swathLimit = 0xFFFFFFFF;
    j.stepLines = 399;
    j.stepMotorSteps = kTestStepSteps;
    j.dotClockDivB = 2;
    j.dotClockMulB = 1;
    j.clockLead = 20;
    j.carriageOffset = 206;
    j.carriageSpeed = 46;
    j.swathSpan = 320;
    j.rowStride = 18;
    j.passEndByte = 18;
    j.imageLines = 100000;
    j.copies = 1;
    j.txRunning = 1;
  }

  // Queues a pass with head data: the staging buffer holds `marker` in its first `bytes` bytes.
  bool QueueData(uint8_t marker, uint32_t bytes = 3200) {
    std::memset(staging_.data(), marker, bytes);
    job().swathDataBytes = bytes;
    job().passEmpty = 0;
    job().passNumber += 1;
    return QueueSwath(job());
  }

  bool QueueEmpty() {
    job().passEmpty = 1;
    job().passNumber += 1;
    return QueueSwath(job());
  }

  // Takes every ready slot as the transmitter would and frees it.
  std::vector<Taken> Drain() {
    std::vector<Taken> out;
    while (Swath* s = TakeReadySlot(job())) {
      out.push_back({SwathNumberOf(*s), s->dataLength, SwathAdvanceSteps(*s), SwathLastFlag(*s),
                     s->dataLength > 0 ? s->data[0] : uint8_t{0}});
      SetSwathState(s, kSwathFree);
    }
    return out;
  }

  std::vector<uint8_t> staging_;
  std::array<std::vector<uint8_t>, kSwathSlots> slotData_;
};

}  // namespace velmora::testing
