// Throughput of the virtual printer's page rebuild on wide dithered swaths: two heads, five
// planes (four colours on head A, white on head B), four passes, 360 x 720 dpi. Each swath's
// head data has a drop on about half of the nozzle positions of every column, small and large
// at random, as an error-diffused photo gives; the page lines no later swath can reach are freed
// (as the page stream does) or, in the second benchmark, written to a PNG file and freed.
//
// Arguments: the page width in millimetres. Reports the head data decoded as bytes_per_second
// and as a decimal "MB" rate counter, and the most page memory held ("page_MB_held").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "vprinter/head_data_decoder.h"
#include "vprinter/page_stream.h"

namespace velmora {
namespace {

constexpr uint16_t kX = 360;
constexpr uint16_t kY = 720;
constexpr uint8_t kPasses = 4;
constexpr uint16_t kAdvance = 401;  // lines per swath: each of four passes inks its own lines
constexpr int kSwaths = 6;

DecoderGeometry WideGeometry(uint32_t widthPixels) {
  DecoderGeometry g;
  g.xResolution = kX;
  g.yResolution = kY;
  g.passCount = kPasses;
  g.headLayout = 0x30;
  const uint32_t q = kX * 100u / 150u;
  static const uint32_t kFactor[8] = {150, 144, 102, 96, 54, 48, 6, 0};
  for (int i = 0; i < 8; ++i) g.rowOffset[i] = static_cast<uint16_t>(q * kFactor[i] / 100);
  const uint8_t seq[8] = {3, 0, 1, 2, 2, 1, 0, 3};
  for (int i = 0; i < 8; ++i) g.colourSequence[0][i] = seq[i];
  g.bidirOffset = 6;
  g.headBOffsetForward = 20;
  g.headBOffsetReverse = 24;
  g.headBVerticalOffset = 8;
  g.layerDelayLines = static_cast<int32_t>(kY * 2.6);
  g.dotClockDiv = 2;
  g.rowStride = (widthPixels + 3) / 4;
  g.stepLines = kAdvance;
  g.stepMotorSteps = 4000;
  return g;
}

// One swath of dithered head data for `g`: about half of the fields a drop, one in three large.
std::vector<uint8_t> DitheredSwath(const DecoderGeometry& g) {
  const size_t columns = static_cast<size_t>(g.rowStride) * 4 + 2 * (g.rowOffset[0] + 20u) + 256;
  std::vector<uint8_t> data(columns * 1600);
  std::mt19937_64 random(13);
  for (size_t i = 0; i < data.size(); i += 8) {
    uint64_t r = random();
    uint64_t s = random();
    uint64_t word = 0;
    for (int f = 0; f < 32; ++f) {
      const unsigned u = static_cast<unsigned>((r >> (2 * f)) & 3);
      const bool large = ((s >> (2 * f)) & 3) == 0;
      if (u >= 2) word |= uint64_t{large ? 3u : 1u} << (2 * f);
    }
    for (int b = 0; b < 8 && i + b < data.size(); ++b)
      data[i + b] = static_cast<uint8_t>(word >> (8 * b));
  }
  return data;
}

std::array<uint8_t, 36> SwathHeader(uint8_t direction) {
  std::array<uint8_t, 36> h{};
  h[2] = direction;
  h[16] = static_cast<uint8_t>(kAdvance);
  h[17] = static_cast<uint8_t>(kAdvance >> 8);
  const uint32_t steps = 4000;
  for (int i = 0; i < 4; ++i) h[28 + i] = static_cast<uint8_t>(steps >> (8 * i));
  return h;
}

void Run(benchmark::State& state, bool writePng) {
  const uint32_t width = static_cast<uint32_t>(state.range(0) * kX / 25.4);
  const DecoderGeometry g = WideGeometry(width);
  const std::vector<uint8_t> data = DitheredSwath(g);
  const std::string path = "/tmp/page_rebuild_bench_" + std::to_string(getpid()) + ".png";
  uint64_t bytes = 0;
  size_t held = 0;  // page bytes held at most
  for (auto _ : state) {
    HeadDataDecoder decoder(g);
    PagePngStream stream(path);
    for (int s = 0; s < kSwaths; ++s) {
      const auto header = SwathHeader(static_cast<uint8_t>(s % 2));
      if (!decoder.AddSwath(header.data(), data.data(), data.size())) {
        state.SkipWithError("swath not decoded");
        return;
      }
      bytes += data.size();
      DecodedPage& page = decoder.PageForWriting();
      held = std::max(held, page.BytesHeld());
      // No later swath reaches above the paper advanced so far.
      const int64_t done = page.FirstLine() + decoder.AdvancedLines();
      if (writePng) {
        stream.WriteLinesBefore(page, done);
      } else {
        page.ReleaseLinesBefore(done);
      }
    }
    benchmark::DoNotOptimize(decoder.Stats().drops[0]);
    if (writePng) {
      if (!stream.Finish(decoder.PageForWriting())) {
        state.SkipWithError(stream.Error().c_str());
        return;
      }
    }
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["MB"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["width_px"] = width;
  state.counters["page_MB_held"] = static_cast<double>(held) / 1e6;
}

void BM_Decode(benchmark::State& state) {
  Run(state, false);
}
void BM_DecodeAndWritePng(benchmark::State& state) {
  Run(state, true);
}

BENCHMARK(BM_Decode)->Arg(300)->Arg(1500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAndWritePng)->Arg(300)->Arg(1500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
