// Fuzz target of the raster print-file reader: one input is one print file (48-byte header and
// 2-bit planes). It is read as a Wasatch, a PhotoPrint and an AICOLOR file, each a whole job
// through the job dispatcher, the real job bracket, print base setup, line intake and swath
// building, with the in-process test link playing the printer.
//
// The four header bytes the reader does not read choose the job options, so the corpus can steer
// them: byte 0 bits 0-1 the copies (0 = print by length), bit 2 seamless, bits 3-4 the reader (0
// Wasatch, 1 PhotoPrint, 2 AICOLOR, 3 all three), bit 5 whether flushes run for real; byte 1 the
// print length (1..8 mm).
//
// Bounds that keep one input to milliseconds: a real flush encodes whole passes of head data
// (megabytes each, whatever the image width), so without bit 5 flushes are only counted; the
// printer's parameter block limits the print width to about 120 mm, so the width check refuses
// wide images before any buffer is sized for them; a stored line longer than kMaxStoredLineBytes
// (which the AICOLOR and PhotoPrint headers give apart from the width) makes the job start fail
// as a refused "Job create" would, because the job buffers are sized by it (gigabytes for the
// longest line the reader accepts); and the line intake refuses planes beyond a bound.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "link/log.h"
#include "pipeline/job_lifecycle.h"
#include "pipeline/line_intake.h"
#include "pipeline/print_base.h"
#include "pipeline/rip_readers.h"
#include "support/fuzz_env.h"
#include "support/fuzz_input.h"
#include "support/test_link.h"

namespace velmora {
namespace {

// Planes one job may hand to the line intake before it is refused: fewer than a round of
// passes needs, so that rounds are built by real flushes only.
constexpr uint32_t kMaxPlanesPerJob = 5 * 1000;

// What the current job handed over, checked plane by plane.
struct IntakeWatch {
  uint32_t planes = 0;
  uint32_t flushes = 0;
  bool realFlush = false;
};
IntakeWatch gWatch;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "raster_header: %s\n", what);
  std::abort();
}

// Longest stored line a job of this target is started with: several times what the widest image
// the printer allows needs.
constexpr uint64_t kMaxStoredLineBytes = 2048;

bool BoundedJobStart(PrintJob& job) {
  if (StoredLineBytes(job.lineFormat, job.lineBits, job.fileRowBytes) > kMaxStoredLineBytes)
    return false;
  return JobStart(job);
}

bool WatchedLineIntake(PrintJob& job, uint8_t plane, uint32_t byteCount, const uint8_t* bytes) {
  Check(bytes != nullptr, "plane without bytes");
  Check(byteCount == job.lineBytes, "plane length is not the stored line length");
  Check(byteCount <= kReaderLineBufferBytes, "plane longer than the line buffer");
  Check(plane < job.colourCount, "plane index beyond the colour count");
  Check(job.buffersAllocated == 1, "plane handed over without job buffers");
  if (++gWatch.planes > kMaxPlanesPerJob) return false;
  return LineIntake(job, plane, byteCount, bytes);
}

bool WatchedFlush(PrintJob& job) {
  Check(job.buffersAllocated == 1, "flush without job buffers");
  ++gWatch.flushes;
  return gWatch.realFlush ? FlushLastSwaths(job) : true;
}

constexpr ReaderPipeline kWatchedPipeline = {BoundedJobStart, JobEnd, WatchedLineIntake,
                                             WatchedFlush};

std::array<uint8_t, testing::kTestParameterBytes> ParameterBlock() {
  std::array<uint8_t, testing::kTestParameterBytes> block = testing::MakeTestParameterBlock();
  // Carriage travel of 280 mm (u32 at 192, in 1/6000 in) less the 160 mm reserve: 120 mm.
  const uint32_t travel = 280 * 6000 / 254;
  for (int i = 0; i < 4; ++i) block[192 + i] = static_cast<uint8_t>(travel >> (8 * i));
  return block;
}

void RunJob(PrintJob& job, RipKind kind, const std::string& path, const uint8_t* data,
            size_t size) {
  ClearJob(job);
  std::snprintf(job.filePath, sizeof job.filePath, "%s", path.c_str());
  job.ripKind = static_cast<uint8_t>(kind);
  const uint8_t options = size > 0 ? data[0] : 0;
  job.copies = options & 3;
  job.seamless = (options >> 2) & 1;
  job.lengthMm = job.copies == 0 ? 1u + (size > 1 ? data[1] % 8 : 0) : 0;

  testing::TestLink link;
  link.SetParameterBlock(ParameterBlock());
  testing::ScopedLink scopedLink(link);
  gWatch = IntakeWatch{};
  gWatch.realFlush = (options >> 5) & 1;
  Check(RunPrintFile(job) == 0, "the job did not run");
  Check(job.buffersAllocated == 0, "job buffers left allocated");
  Check(job.txRunning == 0, "link left running");
  Check(job.lineBits <= kReaderLineBufferBytes * 8, "line wider than the line buffer");
  if (gWatch.planes > 0) {
    Check(job.lineBytes <= kReaderLineBufferBytes, "stored line longer than the line buffer");
  }
  if (job.copies > 0) Check(gWatch.flushes <= job.copies, "more flushes than copies");
}

}  // namespace
}  // namespace velmora

int RunFuzzInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  fuzzing::FuzzEnvironment& env = fuzzing::Environment();
  static const bool installed = [] {
    SetReaderPipeline(&kWatchedPipeline);
    return true;
  }();
  (void)installed;
  const std::string path = env.WriteScratchFile("input.prn", data, size);
  static std::unique_ptr<PrintJob> job = std::make_unique<PrintJob>();
  const uint8_t readers = size > 0 ? (data[0] >> 3) & 3 : 0;
  for (RipKind kind : {RipKind::Wasatch, RipKind::PhotoPrint, RipKind::Aicolor}) {
    if (readers == 3 || readers == static_cast<uint8_t>(kind)) RunJob(*job, kind, path, data, size);
  }
  // The most job logs one input has made so far: a header that makes a job open a log per line
  // shows here.
  static size_t mostLogs = 0;
  const size_t logs = env.LogFileCount();
  if (logs > mostLogs) {
    mostLogs = logs;
    std::fprintf(stderr, "raster_header: most log files of one input: %zu\n", mostLogs);
  }
  env.ClearLogs();
  return 0;
}
