// The line generators of the wizard test images. Each builds every plane line of the image in a
// scratch buffer and hands it to the line intake.
#include <atomic>
#include <cstring>
#include <memory>

#include "calibration/test_images.h"
#include "pipeline/line_intake.h"
#include "platform/clock.h"

namespace velmora {

const uint8_t kDitherLevels[32] = {1, 2, 2, 1, 0, 2, 1, 1, 2, 2, 1, 0, 2, 0, 0, 3,
                                   1, 1, 0, 2, 1, 2, 0, 3, 2, 2, 1, 3, 3, 1, 1, 1};

namespace {

std::atomic<uint32_t> gNoiseSeed{0};

// Pseudo-random numbers for the noise and dither backgrounds, seeded from the tick count (or the
// fixed seed set with SetImageNoiseSeed).
class Random {
 public:
  Random() : state_(Seed() * 2654435761u | 1u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  uint8_t Byte() { return static_cast<uint8_t>(Next() >> 24); }

 private:
  static uint32_t Seed() {
    const uint32_t fixed = gNoiseSeed.load();
    return fixed != 0 ? fixed : platform::TickMs();
  }
  uint32_t state_;
};

// Builds plane `plane` of the line `job.lineNumber` into `line` (`length` bytes, cleared).
using PlaneBuilder = void (*)(PrintJob& job, uint8_t plane, uint8_t* line, uint32_t length,
                              Random& random);

// The loop every generator shares: stop tests, the scratch buffer, the hand-over.
void Generate(PrintJob& job, PlaneBuilder build) {
  if (JobMustStop(job) || job.imageLines == 0) return;
  const auto scratch = std::make_unique<uint8_t[]>(kImageScratchBytes);
  const uint32_t length = job.lineBytes < kImageScratchBytes ? job.lineBytes : kImageScratchBytes;
  Random random;
  for (;;) {
    for (uint8_t plane = 0; plane < job.colourCount; ++plane) {
      std::memset(scratch.get(), 0, kImageScratchBytes);
      build(job, plane, scratch.get(), length, random);
      if (!LineIntake(job, plane, length, scratch.get())) return;
      if (JobMustStop(job)) return;
    }
    if (job.lineNumber >= job.imageLines - 1) return;
  }
}

// Sets bytes 0, step, 2 x step, ... below `length` to `value` (nothing when step is 0).
void Bars(uint8_t* line, uint32_t length, uint32_t step, uint8_t value) {
  if (step == 0) return;
  for (uint32_t b = 0; b < length; b += step) line[b] = value;
}

void AxisPlane(PrintJob& job, uint8_t plane, uint8_t* line, uint32_t length, Random& random) {
  const uint32_t q = length / 4;
  if (length > 3 && plane < 4) {
    for (uint32_t i = 0; i < q; ++i) {
      uint8_t& b = line[plane * q + i];
      for (int k = 0; k < 4; ++k) b |= random.Byte();
    }
  }
  if (plane == 0) {
    const uint32_t m = job.lineNumber % 600;
    if ((job.passCount == 4 && m < 4) || (job.passCount != 4 && m < 6)) {
      std::memset(line, 0xFF, length);
    }
  }
}

void BidirPlane(PrintJob&, uint8_t, uint8_t* line, uint32_t length, Random&) {
  Bars(line, length, 20, 0xC0);
}

void GapHorizontalPlane(PrintJob&, uint8_t, uint8_t* line, uint32_t length, Random&) {
  Bars(line, length, length / 40, 0xFF);
}

void GapVerticalPlane(PrintJob& job, uint8_t plane, uint8_t* line, uint32_t length, Random&) {
  std::memset(line, 0xFF, length < 20 ? length : 20);
  const uint32_t m = job.lineNumber % 300;
  if ((m <= 2 || m == 4) && (plane == 0 || plane == 4)) std::memset(line, 0xFF, length);
}

void BidirTwoHeadPlane(PrintJob&, uint8_t, uint8_t* line, uint32_t length, Random&) {
  Bars(line, length, length / 50, 0xFF);
}

void ComprehensivePlane(PrintJob& job, uint8_t plane, uint8_t* line, uint32_t length,
                        Random& random) {
  Bars(line, length, length / 20, 0xF0);
  if (job.lineNumber % 100 == 0) std::memset(line, 0xFF, kImageScratchBytes);
  const uint32_t q = length / 4;
  if (length > 3 && plane < 4) {
    for (uint32_t i = 0; i < q; ++i) {
      uint8_t& b = line[plane * q + i];
      for (int k = 0; k < 8; k += 2) {
        b = static_cast<uint8_t>(b | kDitherLevels[random.Next() % 32] << k);
      }
    }
  }
}

}  // namespace

void SetImageNoiseSeed(uint32_t seed) {
  gNoiseSeed.store(seed);
}

void VerticalAxisImage(PrintJob& job) {
  Generate(job, AxisPlane);
}
void BidirImage(PrintJob& job) {
  Generate(job, BidirPlane);
}
void HeadGapHorizontalImage(PrintJob& job) {
  Generate(job, GapHorizontalPlane);
}
void HeadGapVerticalImage(PrintJob& job) {
  Generate(job, GapVerticalPlane);
}
void BidirTwoHeadImage(PrintJob& job) {
  Generate(job, BidirTwoHeadPlane);
}
void ComprehensiveImage(PrintJob& job) {
  Generate(job, ComprehensivePlane);
}

}  // namespace velmora
