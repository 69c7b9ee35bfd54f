// What velmoractl checks of a print file before a job starts, and how it judges a job once it
// has ended. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "pipeline/print_job.h"

namespace velmora::cli {

struct PrintFileCheck {
  bool usable = false;      // the chosen RIP's reader can start on the file
  std::string reason;       // why not, in the interface language
  uint32_t imageLines = 0;  // lines the header claims
  uint64_t linesHeld = 0;   // whole lines the file holds (raster files; Parvex: imageLines)
};

// Opens `path` as the reader of `rip` will: the file exists, is a regular file and opens; a
// raster file has a 48-byte header with five 2-bit planes, non-zero resolutions, lines and width,
// and a line that fits the reader; a Parvex file is opened by the Zyk library.
PrintFileCheck CheckPrintFile(const std::string& path, RipKind rip);

// Lines the reader takes when it reads the whole file for the job's copies or length (a Wasatch
// or AICOLOR copy ends before the image's last line). After the job; any counters it reads are
// final then.
uint64_t LinesOfWholeJob(const PrintJob& job);

// The printed-line count of the printer's latest swath reply, rebuilt from the copy counters the
// reply handling derives from it (the job end overwrites printedLines).
uint64_t PrinterReportedLines(const PrintJob& job);

}  // namespace velmora::cli
