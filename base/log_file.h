// The job log file: one plain-text file per job in the log folder, every line appended by opening
// and closing the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velmora {

constexpr size_t kLogPathBytes = 512;

// Where a job logs. Part of the job record; any thread may log through it.
struct LogFile {
  char logPath[kLogPathBytes];      // the job's log file, NUL-terminated
  std::atomic<uint8_t> logEnabled;  // 1 while a log file is open
};

// Creates the log file of a new job ("Y%d%02d%02d_%02d%02d.txt", "(1).txt", ...) in the log
// folder and enables logging. Returns 0, or the folder-creation error. Any thread.
int OpenJobLog(LogFile& log);

// Formats one line and appends it, with a line feed, to the log file; does nothing while no log
// is open. Lines longer than the 512-byte line buffer are cut at 510 characters. Any thread;
// lines of different threads never interleave within a line.
void Log(LogFile& log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sees every line Log writes (without its line feed), on the thread that logs it, after the line
// is written and outside the log's lock, so it may log itself. For tests that act at a given
// moment of a job. Install it while no job runs; nullptr removes it.
using LogObserver = void (*)(const char* line);
void SetLogObserver(LogObserver observer);

// Writes a scrambled hex dump of a printer parameter block into the log. Any thread.
void DumpPrinterInfo(LogFile& log, const uint8_t* data, size_t length);

}  // namespace velmora
