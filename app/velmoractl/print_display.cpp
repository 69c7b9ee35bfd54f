#include "app/velmoractl/print_display.h"

#include <algorithm>
#include <cstdio>

#include "app/velmoractl/print_checks.h"

namespace velmora::cli {

namespace {

constexpr uint32_t kRateAfterMs = 3000;  // no estimate before the rate is measured this long

// Lines of one copy on the paper: the image and, between copies, the gap.
uint64_t CopyLines(const PrintJob& job) {
  return job.seamless == 1 ? uint64_t{job.imageLines} : uint64_t{job.imageLines} + job.copyGapLines;
}

// Printed lines the whole job takes on the paper.
uint64_t TargetLines(const PrintJob& job) {
  if (job.copies == 0) return job.totalLines;
  return job.copies * CopyLines(job);
}

std::string TimeText(int64_t seconds, bool chinese) {
  char text[64];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, chinese ? "约 %lld 小时 %lld 分" : "about %lld h %lld min",
                  static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60));
  } else if (seconds >= 60) {
    std::snprintf(text, sizeof text, chinese ? "约 %lld 分 %lld 秒" : "about %lld min %lld s",
                  static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, chinese ? "约 %lld 秒" : "about %lld s",
                  static_cast<long long>(seconds));
  }
  return text;
}

}  // namespace

std::string ProgressDisplay::Line(const PrintJob& job, uint64_t reportedLines, bool readerDone,
                                  int64_t secondsLeft, bool chinese, std::string* figuresOnly) {
  const double perLineMm = job.yResolution != 0 ? 25.4 / job.yResolution : 0;
  const uint64_t target = TargetLines(job);
  const uint64_t done = std::min(reportedLines, target);
  const double percent = target != 0 ? 100.0 * static_cast<double>(done) / target : 0;
  char head[128];
  if (job.copies != 0) {
    const uint64_t copyLines = CopyLines(job);
    const uint64_t copiesDone =
        copyLines != 0 ? std::min<uint64_t>(reportedLines / copyLines, job.copies) : 0;
    std::snprintf(head, sizeof head, chinese ? "已完成 %llu/%u 份" : "copies %llu/%u done",
                  static_cast<unsigned long long>(copiesDone), static_cast<unsigned>(job.copies));
  } else {
    std::snprintf(head, sizeof head, chinese ? "长度 %.0f/%u mm" : "length %.0f/%u mm",
                  static_cast<double>(done) * perLineMm, static_cast<unsigned>(job.printLengthMm));
  }
  char rest[128];
  std::snprintf(rest, sizeof rest,
                chinese ? "  %5.1f%%  已走纸 %.2f m" : "  %5.1f%%  paper fed %.2f m", percent,
                static_cast<double>(reportedLines) * perLineMm / 1000);
  std::string line = std::string(head) + rest;
  if (figuresOnly != nullptr) *figuresOnly = line;
  if (readerDone || (target != 0 && reportedLines >= target)) {
    line += chinese ? "  收尾: 等待打印机" : "  finishing: waiting for the printer";
  } else if (secondsLeft >= 0) {
    line += "  " + TimeText(secondsLeft, chinese) + (chinese ? " 剩余" : " left");
  }
  return line;
}

void ProgressDisplay::Show(const std::string& line) {
  if (line == last_) return;
  last_ = line;
  if (terminal_) {
    std::string padded = line;
    if (padded.size() < drawnWidth_) padded.append(drawnWidth_ - padded.size(), ' ');
    drawnWidth_ = line.size();
    std::fprintf(stderr, "\r%s", padded.c_str());
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  std::fflush(stderr);
}

void ProgressDisplay::Update(const PrintJob& job, uint32_t nowMs) {
  // The geometry is written by the reader and the print base setup before the buffers are
  // allocated and not changed afterwards; it is read only once the flag says so (acquire).
  if (job.buffersAllocated.load(std::memory_order_acquire) != 1) {
    if (geometrySeen_ && !last_.empty()) {
      // The job end freed the buffers: what is left is the printer's part.
      Show(lastFigures_ +
           (chinese_ ? "  收尾: 等待打印机" : "  finishing: waiting for the printer"));
    }
    return;
  }
  geometrySeen_ = true;
  const uint64_t reported = PrinterReportedLines(job);
  if (!started_ && reported > 0) {
    started_ = true;
    firstLines_ = reported;
    firstMs_ = nowMs;
  }
  int64_t secondsLeft = -1;
  const uint32_t elapsed = nowMs - firstMs_;
  if (started_ && elapsed >= kRateAfterMs && reported > firstLines_) {
    const double rate = static_cast<double>(reported - firstLines_) / elapsed;  // lines per ms
    const uint64_t target = TargetLines(job);
    if (target > reported) secondsLeft = static_cast<int64_t>((target - reported) / rate / 1000);
  }
  const bool readerDone = job.linesTaken.load() >= LinesOfWholeJob(job);
  Show(Line(job, reported, readerDone, secondsLeft, chinese_, &lastFigures_));
}

void ProgressDisplay::Finish(const PrintJob& job) {
  if (job.yResolution != 0 && job.imageLines != 0) {
    Show(Line(job, PrinterReportedLines(job), false, -1, chinese_));
  }
  if (terminal_ && !last_.empty()) std::fputc('\n', stderr);
}

}  // namespace velmora::cli
