// The options of a print job as the operator gives them, and how they fill the job record — the
// same steps for the window's job thread and the command-line front end.
#pragma once

#include <cstdint>
#include <string>

#include "pipeline/print_job.h"

namespace velmora {

struct JobOptions {
  std::string path;  // print file
  RipKind ripKind = RipKind::Parvex;
  bool translated = false;  // print the vent-hole translation output instead of `path`
  std::string copiesText;   // as typed; at most 7 characters are read
  bool byLength = false;    // the length check box
  std::string lengthText;   // as typed; at most 15 characters are read
  bool seamless = false;
  uint8_t inkSelection = 0;
};

// Reads at most `maxChars` characters of `text` as an unsigned decimal number; text that does not
// start with a digit reads as 0, and the value stops at the first non-digit. Any thread.
uint32_t ParseBoundedDecimal(const std::string& text, size_t maxChars);

// Clears `job` and fills it from `options`: the translated file overrides the path, copies, the
// seamless flag, the ink selection and — with the length box — the print length in place of
// the copies. False (and `job` cleared) when the path does not fit the job's file path.
// Job thread, before the job runs.
bool FillJobFromOptions(PrintJob& job, const JobOptions& options);

}  // namespace velmora
