// Reader of the 48-byte-header raster files of Wasatch, PhotoPrint and AICOLOR.
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "link/log.h"
#include "pipeline/rip_readers.h"

namespace velmora {

namespace {

uint32_t Saturate32(uint64_t v) {
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

// The raster reader's variant, recorded by the opening half in `lineFormat`.
bool EndsCopyBeforeLastLine(const PrintJob& job) {
  return job.lineFormat != kLineFormatPhotoPrint;
}

bool CopyEnded(const PrintJob& job) {
  if (EndsCopyBeforeLastLine(job)) return job.lineNumber >= job.imageLines - 1;
  return job.lineNumber == job.imageLines;
}

FILE* OpenAtData(PrintJob& job, uint32_t dataOffset) {
  FILE* f = std::fopen(job.filePath, "rb");
  if (!f) {
    Log(job, "prn files %s Open fail!", job.filePath);
    return nullptr;
  }
  std::fseek(f, static_cast<long>(dataOffset), SEEK_SET);
  return f;
}

// Closes the finished copy and opens the next one, with its own log file. nullptr when the file
// does not open again.
FILE* StartNextCopy(PrintJob& job, FILE* f, uint32_t dataOffset) {
  std::fclose(f);
  const int copyNo = job.copyIndex.load() + 1;
  if (EndsCopyBeforeLastLine(job)) {
    OpenJobLog(job);
    Log(job, "UL作业:%s\r\ncopys:%d/%d", job.filePath, copyNo, static_cast<int>(job.copies));
    return OpenAtData(job, dataOffset);
  }
  FILE* next = OpenAtData(job, dataOffset);
  if (!next) return nullptr;
  OpenJobLog(job);
  Log(job, "PP作业:%s\r\ncopys:%d/%d", job.filePath, copyNo, static_cast<int>(job.copies));
  return next;
}

// Refuses a header whose stored line does not fit the line buffer or cannot hold the image width.
bool LineGeometryUsable(PrintJob& job, int32_t width) {
  const uint64_t lineBits = width < 0 ? 0 : static_cast<uint64_t>(width) * job.bitsPerPixel;
  const uint64_t stored = StoredLineBytes(job.lineFormat, lineBits, job.fileRowBytes);
  const uint64_t needed = (lineBits + 7) / 8;
  // A stored line may carry alignment padding, but not more: the pass buffers are sized by the
  // stored line, so a header claiming 200 KB lines for a narrow image would make the job ask for
  // gigabytes. The rule is for 2-bit pixels, the only depth that is printed: a line of another
  // depth goes on to the print base setup, which refuses it in JobStart (error 32) before any
  // buffer is sized by it.
  const bool paddingWrong =
      job.bitsPerPixel == 2 && (stored < needed || stored > needed + kMaxLinePaddingBytes);
  if (width < 0 || stored > kReaderLineBufferBytes ||
      lineBits > uint64_t{kReaderLineBufferBytes} * 8 || paddingWrong) {
    Log(job, "prn files:%s, line size error!%d-%d-%d", job.filePath, static_cast<int>(width),
        static_cast<int>(Saturate32(stored)), static_cast<int>(kReaderLineBufferBytes));
    return false;
  }
  job.lineBits = static_cast<uint32_t>(lineBits);
  return true;
}

uint32_t ReadRasterFile(PrintJob& job, uint8_t lineFormat) {
  FILE* f = std::fopen(job.filePath, "rb");
  if (!f) {
    Log(job, "prn files %s Open fail!", job.filePath);
    return kReaderOpenFailed;
  }
  uint8_t head[kRasterHeaderBytes] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got < sizeof head) {
    Log(job, "prn files:%s, read head error!%d-%d", job.filePath, static_cast<int>(got),
        static_cast<int>(kRasterHeaderBytes));
    return kReaderBadHeader;
  }

  job.xResolution = GetU16(head + 4);
  job.yResolution = GetU16(head + 8);
  job.fileRowBytes = GetU32(head + 12);
  job.imageLines = GetU32(head + 16);
  const int32_t width = static_cast<int32_t>(GetU32(head + 20));
  job.colourCount = head[28];
  job.bitsPerPixel = GetU32(head + 32);
  job.lineFormat = lineFormat;
  // An image without lines would end a copy with every line read (a new log file each time);
  // one without width would read no bytes and never reach the end of the file.
  if (job.imageLines == 0 || width == 0) {
    Log(job, "prn files:%s, read head error!%d-%d", job.filePath, static_cast<int>(got),
        static_cast<int>(kRasterHeaderBytes));
    return kReaderBadHeader;
  }
  if (!LineGeometryUsable(job, width)) return kReaderBadHeader;

  SetJobTotals(job);
  if (ReaderPipelineInUse().jobStart(job)) LineLoopRaster(job, kRasterHeaderBytes);
  ReaderPipelineInUse().jobEnd(job);
  return kReaderRan;
}

}  // namespace

uint32_t ReadWasatch(PrintJob& job) {
  return ReadRasterFile(job, kLineFormatWasatch);
}
uint32_t ReadPhotoPrint(PrintJob& job) {
  return ReadRasterFile(job, kLineFormatPhotoPrint);
}
uint32_t ReadAicolor(PrintJob& job) {
  return ReadRasterFile(job, kLineFormatAicolor);
}

void LineLoopRaster(PrintJob& job, uint32_t dataOffset) {
  uint8_t line[kReaderLineBufferBytes];
  if (job.lineBytes > sizeof line) {
    Log(job, "read line%d/%d error!%d-%d", static_cast<int>(job.lineNumber), 0, 0,
        static_cast<int>(job.lineBytes));
    return;
  }
  FILE* f = OpenAtData(job, dataOffset);
  if (!f) return;
  uint8_t plane = 0;
  if (JobMustStop(job)) {
    std::fclose(f);
    return;
  }
  for (;;) {
    const size_t got = std::fread(line, 1, job.lineBytes, f);
    if (got < job.lineBytes) {
      std::fclose(f);
      Log(job, "read line%d/%d error!%d-%d", static_cast<int>(job.lineNumber), plane,
          static_cast<int>(got), static_cast<int>(job.lineBytes));
      return;
    }
    if (!ReaderPipelineInUse().lineIntake(job, plane, job.lineBytes, line)) {
      std::fclose(f);
      return;
    }
    if (++plane >= job.colourCount) {
      plane = 0;
      const uint32_t taken = ++job.linesTaken;
      if (job.copies == 0 && taken == job.totalLines) break;
      if (CopyEnded(job)) {
        if (job.copies > 0 && job.copyIndex.load() + 1 == job.copies) break;
        if (job.copies > 0) ++job.copyIndex;
        job.printedLines = 0;
        if (!job.seamless) ReaderPipelineInUse().flushLastSwaths(job);
        f = StartNextCopy(job, f, dataOffset);
        if (!f) return;
        job.lineNumber = 0;
      }
    }
    if (JobMustStop(job)) {
      std::fclose(f);
      return;
    }
  }
  ReaderPipelineInUse().flushLastSwaths(job);
  std::fclose(f);
}

}  // namespace velmora
