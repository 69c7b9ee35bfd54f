// Reader of Parvex print files, decoded line by line by the zykreader library.
#include <algorithm>

#include "link/log.h"
#include "pipeline/rip_readers.h"
#include "zykreader/include/zykreader.h"

namespace velmora {

namespace {

// The library reports 32-bit signed values; the job keeps unsigned fields, resolutions in 16 bits.
uint16_t Clamp16(int32_t v) {
  // Clamping avoids a wrapped value that looks valid: 65836 would become 300 by a plain cast, here
  // it becomes 65535, which CheckResolution refuses.
  return static_cast<uint16_t>(std::clamp<int32_t>(v, 0, 0xFFFF));
}
uint32_t NonNegative(int32_t v) {
  // A negative line count or width becomes 0, which ReadParvex then refuses.
  return v < 0 ? 0 : static_cast<uint32_t>(v);
}

}  // namespace

// Fills the job's image fields before jobStart, because the print base setup derives the geometry
// from them. A refusal up to that point returns without jobEnd; from jobStart on, jobEnd runs even
// if the start failed.
uint32_t ReadParvex(PrintJob& job) {
  if (!InitFromFile(job.filePath)) {
    Log(job, "打印文件%s初始化失败,请检查文件是否存在", job.filePath);
    return kReaderOpenFailed;
  }
  job.colourCount = static_cast<uint8_t>(std::clamp(GetJobColors(), 0, 0xFF));
  int32_t lineBits = 0, lines = 0, bits = 0;
  GetInfo(&lineBits, &lines, &bits);
  job.lineBits = NonNegative(lineBits);
  job.imageLines = NonNegative(lines);
  job.bitsPerPixel = NonNegative(bits);
  int32_t x = 0, y = 0;
  GetResolution(&x, &y);
  job.xResolution = Clamp16(x);
  job.yResolution = Clamp16(y);
  job.lineFormat = kLineFormatParvex;
  // Without lines or width the line loop would never end a copy or a line: refused like a file
  // that does not initialise.
  if (job.imageLines == 0 || job.lineBits == 0) {
    Log(job, "打印文件%s初始化失败,请检查文件是否存在", job.filePath);
    return kReaderBadHeader;
  }

  const uint64_t stored = StoredLineBytes(kLineFormatParvex, job.lineBits, 0);
  // Computed in 64 bits and checked before the start, because LineLoopParvex reads each line into
  // a fixed buffer of kReaderLineBufferBytes.
  if (stored > kReaderLineBufferBytes) {
    Log(job, "Parvex files:%s, line size error!%d-%d", job.filePath,
        static_cast<int>(std::min<uint64_t>(stored, 0x7FFFFFFF)),
        static_cast<int>(kReaderLineBufferBytes));
    return kReaderBadHeader;
  }

  SetJobTotals(job);
  if (ReaderPipelineInUse().jobStart(job)) LineLoopParvex(job);
  ReaderPipelineInUse().jobEnd(job);
  return kReaderRan;
}

// Feeds the planes of each line in order and ends in one of two ways: with copies set, after the
// last line of the last copy; with copies 0, when linesTaken reaches totalLines. A stop or an
// error returns without the final flush.
void LineLoopParvex(PrintJob& job) {
  uint8_t line[kReaderLineBufferBytes];
  // lineBytes is set by the print base setup, after ReadParvex made its own check, so it is
  // compared with the buffer again.
  if (job.lineBytes > sizeof line) {
    Log(job, "Parvex api GetImageByLine() error!");
    return;
  }
  uint8_t plane = 0;
  if (JobMustStop(job)) return;
  for (;;) {
    // lineNumber moves on only after the last plane is taken in, so each plane of a line asks for
    // the same row.
    if (!GetImageByLine(line, plane, static_cast<int32_t>(job.lineNumber),
                        static_cast<int32_t>(job.lineBytes))) {
      Log(job, "Parvex api GetImageByLine() error!");
      return;
    }
    if (!ReaderPipelineInUse().lineIntake(job, plane, job.lineBytes, line)) return;
    if (++plane >= job.colourCount) {
      plane = 0;
      const uint32_t taken = ++job.linesTaken;
      // linesTaken runs on across repeats while lineNumber restarts: with 1000 image lines and
      // 2500 total lines, the loop ends 500 lines into the third repeat.
      if (job.copies == 0 && taken == job.totalLines) break;
      if (job.lineNumber == job.imageLines) {
        // The last copy leaves before the flush below, so its rows are flushed once, after the
        // loop.
        if (job.copies > 0 && job.copyIndex.load() + 1 == job.copies) break;
        // A seamless job keeps its stored rows, and the next copy's lines follow them directly in
        // the pass buffers.
        if (!job.seamless) ReaderPipelineInUse().flushLastSwaths(job);
        if (job.copies > 0) ++job.copyIndex;
        if (!InitFromFile(job.filePath)) {
          Log(job, "Parvex api InitFromFile() error!");
          return;
        }
        // Without this reset LineIntake would ignore the next copy, as lineNumber would still
        // equal imageLines.
        job.lineNumber = 0;
        Log(job, "Px作业:%s\r\ncopys:%d/%d\r\n", job.filePath, job.copyIndex.load() + 1,
            static_cast<int>(job.copies));
      }
    }
    if (JobMustStop(job)) return;
  }
  ReaderPipelineInUse().flushLastSwaths(job);
}

}  // namespace velmora
