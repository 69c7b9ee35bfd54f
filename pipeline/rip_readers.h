// Readers of the RIP print files: they take the image geometry from the file, bracket the job
// with JobStart/JobEnd and hand every plane of every image line to the line intake, repeating the
// image for copies or for a print length.
//
// Wasatch, PhotoPrint and AICOLOR write the same raster file: a 48-byte little-endian header and
// uncompressed 2-bit planes (4 pixels per byte, leftmost pixel in the top two bits). Parvex files
// are decoded by the zykreader library.
//
// Every function here runs on the job thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/print_job.h"

namespace velmora {

// Results of the opening halves.
enum ReaderResult : uint32_t {
  kReaderRan = 0,         // the job ran, whatever its outcome
  kReaderOpenFailed = 1,  // the file did not open (Parvex: did not initialise)
  kReaderBadHeader = 2,   // the header could not be read, or its line geometry is unusable
};

// Bytes of the raster file header; image data start there.
constexpr uint32_t kRasterHeaderBytes = 48;
// The one line buffer of a reader: no stored plane line may be longer.
constexpr uint32_t kReaderLineBufferBytes = 204800;
// Most padding a stored raster line may carry beyond what the image width needs.
constexpr uint32_t kMaxLinePaddingBytes = 64;

// `lineFormat` values: how `lineBytes` follows from `lineBits`.
enum LineFormat : uint8_t {
  kLineFormatAicolor = 0,     // header value at offset 12
  kLineFormatParvex = 1,      // lineBits rounded up to 32 bits
  kLineFormatPhotoPrint = 2,  // header value at offset 12
  kLineFormatWasatch = 3,     // lineBits rounded up to 64 bits
};

// Bytes of one stored plane line for `lineFormat` (the rule the print base setup applies), in 64
// bits so that no header value can wrap it.
uint64_t StoredLineBytes(uint8_t lineFormat, uint64_t lineBits, uint32_t fileRowBytes);

// Sets `totalLines` (copies x imageLines, or the lines of `lengthMm` when printing by length) and
// `printLengthMm`. Products that would not fit 32 bits are held at 0xFFFFFFFF; a Y resolution of
// 0 gives a length of 0.
void SetJobTotals(PrintJob& job);

// The pipeline operations the readers drive: the job bracket and the line intake. The readers
// call them through ReaderPipelineInUse(), which holds the real operations unless a test has
// installed others to watch a reader on its own.
struct ReaderPipeline {
  bool (*jobStart)(PrintJob& job);
  bool (*jobEnd)(PrintJob& job);
  bool (*lineIntake)(PrintJob& job, uint8_t plane, uint32_t byteCount, const uint8_t* bytes);
  bool (*flushLastSwaths)(PrintJob& job);
};
// The operations in use. Job thread.
const ReaderPipeline& ReaderPipelineInUse();
// Installs `pipeline` (nullptr restores the real operations). Only while no job runs.
void SetReaderPipeline(const ReaderPipeline* pipeline);

// Opening halves, called by the job dispatcher with `job.filePath`, `copies`, `lengthMm` and
// `seamless` set. Each returns a ReaderResult.
uint32_t ReadWasatch(PrintJob& job);
uint32_t ReadPhotoPrint(PrintJob& job);
uint32_t ReadAicolor(PrintJob& job);
uint32_t ReadParvex(PrintJob& job);

// Line loops, run between a successful JobStart and JobEnd. `dataOffset` is where the image lines
// of the raster file begin (kRasterHeaderBytes).
void LineLoopRaster(PrintJob& job, uint32_t dataOffset);
void LineLoopParvex(PrintJob& job);

}  // namespace velmora
