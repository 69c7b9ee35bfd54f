// Cost of building passes for a wide job: 1.5 m at 360 dpi, 1200 dpi (4 passes), five planes,
// feathering level 50, colour bars. Direct: each timed pass is built straight into a swath slot,
// as a round does (its first pass is checked byte for byte against ThroughStaging). ThroughStaging:
// the staging buffer is cleared, the pass built into it and copied into the slot. The same
// iteration also times one memset plus one memcpy of the same length, so the report shows the
// pass against the memory traffic it cannot avoid.
//
// Counters: threads, pass_ms, memset_memcpy_ms, ratio (pass / memset+memcpy; ratio_median per
// pass), head_MBps (head data bytes
// per second of pass time). The pass buffers are refilled from a copy of the image between
// rounds, outside the timing, so every pass sees full data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "pipeline/head_data.h"
#include "pipeline/pass_workers.h"
#include "pipeline/print_base.h"
#include "pipeline/print_job.h"
#include "pipeline/swath_queue.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kXResolution = 360;
constexpr uint16_t kYResolution = 1200;
constexpr uint32_t kPixels = 21260;  // 1500 mm at 360 dpi

std::array<uint8_t, 252> Block() {
  std::array<uint8_t, 252> b{};
  b[90] = 0x30;  // heads A and B: white printed by head B a layer later
  b[91] = 0x01;
  b[82] = 10;
  b[72] = 0xE8;  // feed calibration 1000
  b[72 + 1] = 0x03;
  const uint8_t seq[8] = {3, 0, 1, 2, 2, 1, 0, 3};
  for (int i = 0; i < 8; ++i) b[9 + i] = seq[i];
  b[47] = 8;    // head B vertical offset at 1200 dpi
  b[52] = 20;   // head B forward offset at 360 dpi
  b[61] = 24;   // head B reverse offset at 360 dpi
  b[43] = 6;    // bidirectional offset at 360 dpi
  b[109] = 50;  // feathering: 100 band rows
  b[214] = 3;   // colour bars 3 mm
  b[215] = 5;   // margin 5 mm
  b[219] = 100;
  return b;
}

struct WideJob {
  std::unique_ptr<PrintJob> job = std::make_unique<PrintJob>();
  std::vector<uint8_t> image[5];  // pristine pass buffers

  explicit WideJob(double coverage) {
    PrintJob& j = *job;
    j.xResolution = kXResolution;
    j.yResolution = kYResolution;
    j.lineBits = kPixels * 2;
    j.imageLines = 100000;
    j.bitsPerPixel = 2;
    j.colourCount = 5;
    j.fileRowBytes = kPixels / 4;
    j.lineFormat = 2;
    j.swathLimit = 0xFFFFFFFF;
    j.copies = 1;
    j.layerDelayLines = 3119;
    const auto block = Block();
    if (!Api_BuildPrintBase(j, block.data(), 252)) std::abort();
    // Image rows in every row a round reaches, with zero lead and tail as the line intake leaves.
    uint64_t x = 0x243F6A8885A308D3ull;
    const auto threshold = static_cast<uint32_t>(coverage * 65536);
    for (int p = 0; p < 5; ++p) {
      std::memset(j.pPassBuffer[p], 0, PassBufferBytes(j));
      const size_t rows = size_t{j.passCount} * 4000;
      for (size_t r = 0; r < rows; ++r) {
        uint8_t* row = j.pPassBuffer[p] + r * j.rowStride + j.rowLeadBytes;
        for (uint32_t i = 0; i < j.lineBytes; ++i) {
          uint8_t b = 0;
          for (int k = 0; k < 4; ++k) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            const bool dot = (x & 0xFFFF) < threshold;
            b = static_cast<uint8_t>(b << 2 | (dot ? 1 + (x >> 24) % 3 : 0));
          }
          row[i] = b;
        }
      }
      image[p].assign(j.pPassBuffer[p], j.pPassBuffer[p] + PassBufferBytes(j));
    }
  }
  ~WideJob() { FreeBuffers(*job); }

  void Refill() {
    for (int p = 0; p < 5; ++p) std::memcpy(job->pPassBuffer[p], image[p].data(), image[p].size());
  }
};

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

enum class Mode { kDirect, kReference, kPlaneByPlane };

// Builds the current pass the way `mode` says into `slot`; the staging buffer is cleared first
// where the mode uses it.
void BuildOne(PrintJob& job, Swath& slot, Mode mode) {
  switch (mode) {
    case Mode::kDirect:
      if (BeginPass(job)) BuildPassIntoSlot(job, slot);
      break;
    case Mode::kReference:
      BuildPassReference(job);
      FillSwath(job, &slot);
      break;
    case Mode::kPlaneByPlane:
      std::memset(job.pStaging, 0, job.swathBufferSize);
      if (BeginPass(job)) {
        for (uint8_t p = 0; p < 5; ++p) {
          job.colourIndex = p;
          job.pRowOut = job.pPassBuffer[p] + size_t{job.passStartRow} * job.rowStride;
          job.pRowOutB = job.pPassBuffer[p] +
                         size_t(job.passStartRow - job.layerDelayLines + job.headBVerticalOffset) *
                             job.rowStride;
          BuildPlanePass(job);
        }
      }
      FillSwath(job, &slot);
      break;
  }
}

// The first pass built directly must equal the reference, byte for byte; the benchmark stops
// with an error otherwise.
bool SameAsReference(WideJob& wide) {
  PrintJob& job = *wide.job;
  Swath& a = job.swathSlots[0];
  Swath& b = job.swathSlots[1];
  wide.Refill();
  BuildOne(job, a, Mode::kReference);
  std::vector<uint8_t> first(a.data, a.data + a.dataLength);
  wide.Refill();
  BuildOne(job, b, Mode::kDirect);
  wide.Refill();
  return b.dataLength == first.size() && std::memcmp(b.data, first.data(), first.size()) == 0;
}

template <Mode kMode>
void BM_PassBuild(benchmark::State& state) {
  WideJob wide(static_cast<double>(state.range(0)) / 100.0);
  SetPassThreads(static_cast<uint32_t>(state.range(1)));
  StartPassWorkers();
  PrintJob& job = *wide.job;
  if (!SameAsReference(wide)) {
    state.SkipWithError("direct pass differs from the reference");
    return;
  }
  double passMs = 0;
  double baseMs = 0;
  uint64_t passes = 0;
  uint64_t headBytes = 0;
  std::vector<double> samples;
  for (auto _ : state) {
    if (job.passNumber % job.roundPasses == 0) {
      state.PauseTiming();
      wide.Refill();
      state.ResumeTiming();
    }
    Swath& slot = job.swathSlots[passes % kSwathSlots];
    job.reverse = static_cast<uint8_t>(job.passNumber & 1);

    const auto t0 = Clock::now();
    BuildOne(job, slot, kMode);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(slot.data[slot.dataLength / 2]);

    const uint32_t length = slot.dataLength;
    const auto t2 = Clock::now();
    std::memset(job.pStaging, 0, length);
    std::memcpy(slot.data, job.pStaging, length);
    const auto t3 = Clock::now();
    benchmark::DoNotOptimize(slot.data[length / 3]);
    benchmark::ClobberMemory();

    job.passNumber += 1;
    passMs += Ms(t1 - t0);
    baseMs += Ms(t3 - t2);
    samples.push_back(Ms(t1 - t0) / Ms(t3 - t2));
    headBytes += length;
    ++passes;
  }
  std::sort(samples.begin(), samples.end());
  state.counters["threads"] = static_cast<double>(PassThreads());
  state.counters["pass_ms"] = passMs / static_cast<double>(passes);
  state.counters["memset_memcpy_ms"] = baseMs / static_cast<double>(passes);
  state.counters["ratio"] = passMs / baseMs;
  state.counters["ratio_median"] = samples[samples.size() / 2];
  state.counters["head_MBps"] = static_cast<double>(headBytes) / (passMs / 1000.0) / 1e6;
  state.counters["head_MB_per_pass"] =
      static_cast<double>(headBytes) / static_cast<double>(passes) / 1e6;
  StopPassWorkers();
}

// Arguments: share of pixels with a dot, percent (the rest are 0); pass-building threads.
BENCHMARK_TEMPLATE(BM_PassBuild, Mode::kDirect)
    ->Name("PassBuild/Direct")
    ->ArgsProduct({{75, 30}, {1, 2, 3}})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PassBuild, Mode::kReference)
    ->Name("PassBuild/ThroughStaging")
    ->ArgsProduct({{75}, {1}})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PassBuild, Mode::kPlaneByPlane)
    ->Name("PassBuild/PlaneByPlane")
    ->ArgsProduct({{75}, {1}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
