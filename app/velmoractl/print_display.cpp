#include "app/velmoractl/print_display.h"

#include <algorithm>
#include <cstdio>

#include "app/velmoractl/print_checks.h"
#include "pipeline/print_job.h"

namespace velmora::cli {

namespace {

constexpr uint32_t kRateAfterMs = 3000;  // no estimate before the rate is measured this long

// Image lines the whole job prints: every copy, or the lines of the length.
uint64_t TargetLines(const PrintJob& job) {
  if (job.copies == 0) return job.totalLines;
  return uint64_t{job.copies} * job.imageLines;
}

// Image lines the printer reported printed: the reply handling splits the printer's figure into
// whole copies (or repetitions of a print by length) and the lines of the current one, which
// include the paper fed between copies.
uint64_t ImageLinesDone(const PrintJob& job) {
  const uint64_t l = job.imageLines;
  const uint64_t done =
      job.copiesPrinted.load() * l + std::min<uint64_t>(job.printedLinesInCopy, l);
  return std::min(done, TargetLines(job));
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
  const uint64_t done = ImageLinesDone(job);
  const double percent = target != 0 ? 100.0 * static_cast<double>(done) / target : 0;
  char head[128];
  if (job.copies != 0) {
    const uint64_t copiesDone = std::min<uint64_t>(job.copiesPrinted.load(), job.copies);
    std::snprintf(head, sizeof head, chinese ? "已完成 %llu/%u 份" : "copies %llu/%u done",
                  static_cast<unsigned long long>(copiesDone), static_cast<unsigned>(job.copies));
  } else {
    std::snprintf(head, sizeof head, chinese ? "长度 %.1f/%.1f mm" : "length %.1f/%.1f mm",
                  static_cast<double>(done) * perLineMm, static_cast<double>(target) * perLineMm);
  }
  char rest[128];
  std::snprintf(rest, sizeof rest,
                chinese ? "  %5.1f%%  已走纸 %.2f m" : "  %5.1f%%  paper fed %.2f m", percent,
                static_cast<double>(reportedLines) * perLineMm / 1000);
  std::string line = std::string(head) + rest;
  if (figuresOnly != nullptr) *figuresOnly = line;
  if (readerDone || (target != 0 && done >= target)) {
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

void ProgressDisplay::Note(const std::string& line) {
  if (terminal_ && drawnWidth_ != 0) std::fputc('\n', stderr);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  drawnWidth_ = 0;
  last_.clear();  // the progress line is drawn again below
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
  const uint64_t done = ImageLinesDone(job);
  if (!started_ && done > 0) {
    started_ = true;
    firstLines_ = done;
    firstMs_ = nowMs;
  }
  int64_t secondsLeft = -1;
  const uint32_t elapsed = nowMs - firstMs_;
  if (started_ && elapsed >= kRateAfterMs && done > firstLines_) {
    const double rate = static_cast<double>(done - firstLines_) / elapsed;  // lines per ms
    const uint64_t target = TargetLines(job);
    if (target > done) secondsLeft = static_cast<int64_t>((target - done) / rate / 1000);
  }
  const bool readerDone = job.linesTaken.load() >= LinesOfWholeJob(job);
  Show(Line(job, reported, readerDone, secondsLeft, chinese_, &lastFigures_));
}

void ProgressDisplay::Finish(const PrintJob& job) {
  if (job.yResolution != 0 && job.imageLines != 0) {
    std::string figures;
    Line(job, PrinterReportedLines(job), false, -1, chinese_, &figures);
    Show(figures);
  }
  if (terminal_ && !last_.empty()) std::fputc('\n', stderr);
}

}  // namespace velmora::cli
