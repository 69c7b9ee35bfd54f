// What the terminal shows while the link reconnects to a printer that went away: the attempt
// under way ("printer lost, reconnecting 2/6 ..."), and whether the printer came back. The link
// writes its attempts into the job log; the lines are read as they are appended to the newest
// log file of the log folder, so no field of the job is read that another thread writes without
// synchronisation. Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::cli {

class ReconnectWatch {
 public:
  // Follows the logs of a job started now: only log files named for this minute or later are
  // looked at, however many older ones the folder holds.
  ReconnectWatch();

  // The lines to show for the log lines appended since the last call ("" when nothing changed).
  // `chinese` picks the language.
  std::string Update(bool chinese);
  // Takes one log line; returns what to show for it ("" for most). Public for the tests.
  std::string TakeLine(const std::string& line, bool chinese);
  // Reconnections that succeeded in this job.
  unsigned Reconnections() const { return reconnections_; }

 private:
  std::string oldest_;   // log names sort by their start time; older ones are not this job's
  std::string path_;     // the log file being followed
  uint64_t offset_ = 0;  // bytes of it already read
  std::string partial_;  // a line not yet ended
  int failed_ = 0;       // failed attempts of the reconnection under way
  unsigned reconnections_ = 0;
};

}  // namespace velmora::cli
