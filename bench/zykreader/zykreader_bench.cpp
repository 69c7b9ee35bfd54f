// PackBits decoding speed of zykreader against libtiff on the same data: pages that libtiff
// compresses with PackBits are decoded by libtiff's own reader and, as the line entries of a Zyk
// file, by zykreader. Everything is read from memory; the counter is decoded output in MB/s.
// zykreader decodes a block of lines into its line window and copies each line out; libtiff
// decodes each strip (its default strip size) straight into the caller's buffer.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/zyk/zyk_patterns.h"
#include "tools/zyk/zyk_writer.h"
#include "zykreader.h"

namespace {

using velmora::zyk::ZykImage;
using velmora::zyk::ZykPattern;
using velmora::zyk::ZykWriter;

constexpr uint32_t kWidth = 32768;  // 4096 bytes per line
constexpr uint32_t kHeight = 2048;
constexpr size_t kRowBytes = kWidth / 8;

// A TIFF held in memory, for writing and for reading through libtiff's client procedures.
struct MemoryTiff {
  std::vector<uint8_t> bytes;
  toff_t position = 0;
};

tmsize_t MemRead(thandle_t h, void* buffer, tmsize_t size) {
  auto* m = static_cast<MemoryTiff*>(h);
  const toff_t left = m->position < m->bytes.size() ? m->bytes.size() - m->position : 0;
  const auto n = static_cast<size_t>(std::min<toff_t>(left, static_cast<toff_t>(size)));
  std::memcpy(buffer, m->bytes.data() + m->position, n);
  m->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t MemWrite(thandle_t h, void* buffer, tmsize_t size) {
  auto* m = static_cast<MemoryTiff*>(h);
  const size_t end = static_cast<size_t>(m->position) + static_cast<size_t>(size);
  if (m->bytes.size() < end) m->bytes.resize(end);
  std::memcpy(m->bytes.data() + m->position, buffer, static_cast<size_t>(size));
  m->position = end;
  return size;
}

toff_t MemSeek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<MemoryTiff*>(h);
  if (whence == SEEK_SET) m->position = offset;
  if (whence == SEEK_CUR) m->position += offset;
  if (whence == SEEK_END) m->position = m->bytes.size() + offset;
  return m->position;
}

int MemClose(thandle_t) {
  return 0;
}
toff_t MemSize(thandle_t h) {
  return static_cast<MemoryTiff*>(h)->bytes.size();
}

// Reading maps the bytes in place, as libtiff does with a memory-mapped file.
int MemMap(thandle_t h, void** base, toff_t* size) {
  auto* m = static_cast<MemoryTiff*>(h);
  *base = m->bytes.data();
  *size = m->bytes.size();
  return 1;
}

void MemUnmap(thandle_t, void*, toff_t) {}

TIFF* OpenMemory(MemoryTiff& m, const char* mode) {
  m.position = 0;
  return TIFFClientOpen("memory", mode, &m, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap,
                        MemUnmap);
}

MemoryTiff WriteTiff(const ZykImage& image, uint32_t rowsPerStrip) {
  MemoryTiff m;
  TIFF* tif = OpenMemory(m, "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
               rowsPerStrip != 0 ? rowsPerStrip : TIFFDefaultStripSize(tif, 0));
  for (uint32_t line = 0; line < kHeight; ++line) {
    TIFFWriteScanline(tif, const_cast<uint8_t*>(image.Line(0, line)), line, 0);
  }
  TIFFClose(tif);
  return m;
}

// One kind of content, prepared once: the TIFF for libtiff and the Zyk file carrying the same
// PackBits rows.
struct Content {
  MemoryTiff tiff;
  std::vector<uint8_t> zyk;
  size_t compressedBytes = 0;
  uint32_t rowsPerStrip = 0;
};

Content Prepare(ZykPattern pattern) {
  ZykImage image;
  image.widthPixels = kWidth;
  image.heightLines = kHeight;
  image.planes = 1;
  FillPattern(image, pattern, 17);

  Content content;
  content.tiff = WriteTiff(image, 0);
  TIFF* tif = OpenMemory(content.tiff, "rm");
  TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &content.rowsPerStrip);
  TIFFClose(tif);

  // libtiff encodes row by row; one row per strip gives each row's PackBits bytes.
  MemoryTiff rows = WriteTiff(image, 1);
  tif = OpenMemory(rows, "rm");
  ZykWriter writer;
  writer.Resolution(720, 720);
  writer.ImageSize(kWidth, kHeight);
  writer.Colours(1);
  writer.Depth(1);
  writer.BeginPage();
  std::vector<uint8_t> raw;
  for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tif); ++strip) {
    raw.resize(static_cast<size_t>(TIFFRawStripSize(tif, strip)));
    TIFFReadRawStrip(tif, strip, raw.data(), static_cast<tmsize_t>(raw.size()));
    content.compressedBytes += raw.size();
    const std::span<const uint8_t> entries[] = {raw};
    writer.LineEntries(true, entries);
  }
  TIFFClose(tif);
  writer.EndPage();
  content.zyk = writer.Take();
  return content;
}

const Content& ContentOf(int kind) {
  static const Content kContents[] = {Prepare(ZykPattern::kMostlyBlank),
                                      Prepare(ZykPattern::kHalftone), Prepare(ZykPattern::kRandom)};
  return kContents[kind];
}

const char* KindName(int kind) {
  static const char* const kNames[] = {"mostly_blank", "halftone", "random"};
  return kNames[kind];
}

struct MemorySource {
  const std::vector<uint8_t>* bytes;
  size_t position;
};

int32_t ZYK_API ReadMemory(void* userValue, uint8_t* buffer, int32_t capacity, int32_t minimum,
                           int32_t*, int32_t* bytesRead) {
  auto* source = static_cast<MemorySource*>(userValue);
  const size_t n =
      std::min(source->bytes->size() - source->position, static_cast<size_t>(capacity));
  std::memcpy(buffer, source->bytes->data() + source->position, n);
  source->position += n;
  *bytesRead = static_cast<int32_t>(n);
  return static_cast<int32_t>(n) >= minimum ? 1 : 0;
}

void SetCounters(benchmark::State& state, const Content& content) {
  const double decoded = double{kRowBytes} * kHeight;
  state.counters["MB/s"] =
      benchmark::Counter(decoded / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["decoded_bytes"] =
      benchmark::Counter(decoded, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ratio"] = decoded / static_cast<double>(content.compressedBytes);
  state.SetLabel(KindName(static_cast<int>(state.range(0))));
}

void BM_Zykreader(benchmark::State& state) {
  const Content& content = ContentOf(static_cast<int>(state.range(0)));
  std::vector<uint8_t> row(kRowBytes);
  for (auto _ : state) {
    MemorySource source{&content.zyk, 0};
    if (Init(&ReadMemory, &source) == 0) {
      state.SkipWithError("Init failed");
      break;
    }
    for (int32_t line = 0; line < static_cast<int32_t>(kHeight); ++line) {
      if (!GetImageByLine(row.data(), 0, line, static_cast<int32_t>(row.size()))) {
        state.SkipWithError("GetImageByLine failed");
        break;
      }
      benchmark::DoNotOptimize(row.data());
    }
    Uninit();
  }
  SetCounters(state, content);
}

// libtiff reading its strips through the read procedure ("m": no mapping), one copy of the
// compressed bytes like zykreader's read function, or straight from the mapped bytes.
void RunLibtiff(benchmark::State& state, const char* mode) {
  Content& content = const_cast<Content&>(ContentOf(static_cast<int>(state.range(0))));
  std::vector<uint8_t> strip(kRowBytes * content.rowsPerStrip);
  for (auto _ : state) {
    TIFF* tif = OpenMemory(content.tiff, mode);
    if (tif == nullptr) {
      state.SkipWithError("TIFFClientOpen failed");
      break;
    }
    const uint32_t strips = TIFFNumberOfStrips(tif);
    for (uint32_t s = 0; s < strips; ++s) {
      if (TIFFReadEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size())) < 0) {
        state.SkipWithError("TIFFReadEncodedStrip failed");
        break;
      }
      benchmark::DoNotOptimize(strip.data());
    }
    TIFFClose(tif);
  }
  SetCounters(state, content);
  state.counters["rows_per_strip"] = content.rowsPerStrip;
}

void BM_LibtiffRead(benchmark::State& state) {
  RunLibtiff(state, "rm");
}
void BM_LibtiffMapped(benchmark::State& state) {
  RunLibtiff(state, "r");
}

BENCHMARK(BM_Zykreader)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffMapped)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
