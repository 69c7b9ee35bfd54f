// The progress of a print job on the terminal: copies or length done of the total, the paper the
// printer reported fed, a time-left estimate once the rate is known, and what the job waits for
// at its end. All figures come from the printer's replies, never from the lines read.
#pragma once

#include <cstdint>
#include <string>

#include "pipeline/print_job.h"

namespace velmora::cli {

class ProgressDisplay {
 public:
  // `terminal`: redraw one line in place; else print a line whenever the figures change.
  ProgressDisplay(bool terminal, bool chinese) : terminal_(terminal), chinese_(chinese) {}

  // Shows the job's progress at `nowMs` (program clock). Main thread, while the job runs.
  void Update(const PrintJob& job, uint32_t nowMs);
  // Shows `line` on a line of its own (link events), the progress line after it. Main thread.
  void Note(const std::string& line);
  // Ends the display after the job thread ended. Main thread.
  void Finish(const PrintJob& job);

  // The progress line for the figures given (`secondsLeft` < 0: no estimate); `figuresOnly`, when
  // given, receives it without the estimate or the finishing note.
  static std::string Line(const PrintJob& job, uint64_t reportedLines, bool readerDone,
                          int64_t secondsLeft, bool chinese, std::string* figuresOnly = nullptr);

 private:
  void Show(const std::string& line);

  bool terminal_;
  bool chinese_;
  bool geometrySeen_ = false;
  bool started_ = false;
  uint64_t firstLines_ = 0;
  uint32_t firstMs_ = 0;
  std::string last_;
  std::string lastFigures_;
  size_t drawnWidth_ = 0;
};

}  // namespace velmora::cli
