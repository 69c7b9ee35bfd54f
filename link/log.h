// The job log, error codes and their texts.
//
// Every job gets a fresh log file in the log folder; every subsystem appends its trace lines with
// Log. Errors that stop or spoil a job are stored as an error code in the job record and shown to
// the operator in a message box.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/print_job.h"

namespace velmora {

constexpr int kErrorCodeCount = 36;
constexpr int kErrorCantLink = 17;  // never overwritten once stored

// Creates the log file of a new job ("Y%d%02d%02d_%02d%02d.txt", "(1).txt", ...) in the log
// folder and enables logging. Returns 0, or the folder-creation error. Any thread.
int OpenJobLog(PrintJob& job);

// Formats one line and appends it, with a line feed, to the job's log file; does nothing while no
// log is open. Lines longer than the 512-byte line buffer are cut at 510 characters. Any thread;
// lines of different threads never interleave within a line.
void Log(PrintJob& job, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sees every line Log writes (without its line feed), on the thread that logs it, after the line
// is written and outside the log's lock, so it may log itself. For tests that act at a given
// moment of a job. Install it while no job runs; nullptr removes it.
using LogObserver = void (*)(const char* line);
void SetLogObserver(LogObserver observer);

// Writes a scrambled hex dump of a printer parameter block into the log. Any thread.
void DumpPrinterInfo(PrintJob& job, const uint8_t* data, size_t length);

// Stores `code` in job.errorCode unless 17 is stored, logs its text and shows it in a message box;
// the calling thread waits until the operator closes it. Any thread.
void SetError(PrintJob& job, uint8_t code);

// Shows the text of `code` in a message box (caption "Tip", OK only); returns the button pressed.
int ShowErrorBox(PrintJob& job, uint16_t code);

// The text of an error code in the user-interface language, or in the one asked for (UTF-8).
// Codes outside 0..35 give an empty text.
const char* ErrorText(int code);
const char* ErrorText(int code, bool chinese);

// The fixed 255-byte key that scrambles the log's parameter dump and the .TXT parameter files.
extern const uint8_t kScrambleKey[255];

}  // namespace velmora
