// What the virtual printer knows about one job: the job's settings as the host sent them, every
// swath printed in order, the swaths received more than once, refusals, pause and cancel events,
// the protocol violations seen while the job was open, and the totals. Written as JSON beside the
// page picture; kept in memory for in-process tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vprinter/protocol_violation.h"

namespace velmora::vprinter {

// How a job ended.
enum class JobOutcome {
  Open,              // still running
  Ended,             // job end (command 5) received
  CancelledByHost,   // cancel request (command 9)
  CancelledAtPanel,  // the panel-cancel fault
  Dropped,           // the printer fell idle (the drop fault)
  Replaced,          // a new Job create arrived while this job was open
  Abandoned,         // the printer shut down with the job open
  Restarted,         // the printer restarted when its cable came back (the restart fault)
};

const char* OutcomeName(JobOutcome outcome);

struct SwathRecord {
  uint32_t number = 0;
  uint32_t dataBytes = 0;
  uint8_t direction = 0;  // 1 = reverse
  uint8_t lastFlag = 0;
  uint8_t printMode = 0;
  uint8_t spitMode = 0;
  uint16_t speed = 0;
  uint16_t startPosition = 0;  // 1/150 inch
  uint16_t endPosition = 0;
  uint16_t spitLength = 0;
  uint16_t advanceLines = 0;
  uint32_t advanceSteps = 0;
  uint32_t linesFed = 0;
  uint32_t printedLinesAfter = 0;  // the printed-line count reported in its reply
};

struct JobEvent {
  std::string event;        // "pause", "resume", "cancel", "panel-pause", "panel-resume",
                            // "panel-cancel", "dropped", "cable-pulled", "replugged",
                            // "reconnected", "create-refused"
  uint32_t afterSwath = 0;  // the highest swath number printed when it happened
  uint32_t timeMs = 0;      // program clock
};

struct RepeatRecord {
  uint32_t number = 0;
  uint32_t times = 0;  // extra receptions (a swath received twice has times 1)
};

struct JobTotals {
  uint32_t swathsReceived = 0;  // every complete swath, repeats included
  uint32_t swathsPrinted = 0;   // distinct swaths printed
  uint32_t dataSwaths = 0;
  uint32_t emptySwaths = 0;
  uint64_t dataBytes = 0;     // head data of the printed swaths
  uint32_t printedLines = 0;  // lines of paper fed by the printed swaths, capped at totalLines
  uint64_t advanceSteps = 0;  // motor steps of the printed swaths
  uint32_t duplicates = 0;    // repeat receptions, printed once
  uint32_t refusals = 0;      // swaths answered with status 2
  uint32_t reconnects = 0;    // device sessions opened while the job was open, after the first
  uint32_t bufferQueries = 0;
  uint32_t violations = 0;
};

struct JobReport {
  uint32_t jobNumber = 0;  // 1 for the printer's first job
  JobOutcome outcome = JobOutcome::Open;
  // From Job create.
  uint16_t xResolution = 0;
  uint16_t yResolution = 0;
  uint32_t lineBits = 0;
  uint32_t totalLines = 0;
  uint32_t createRefusals = 0;
  // From Job start.
  bool started = false;
  uint8_t passCount = 0;
  uint8_t carriageSpeed = 0;
  uint8_t bidirFine = 0;
  uint8_t dotClockMul = 0;
  uint8_t dotClockDiv = 0;
  uint32_t imageWidthMm = 0;
  uint32_t imageLines = 0;
  bool uvOn = false;

  std::vector<SwathRecord> swaths;       // printed, in the order received
  std::vector<RepeatRecord> duplicates;  // received more than once
  std::vector<uint32_t> refused;         // swath numbers refused, one entry per refusal
  std::vector<JobEvent> events;
  std::vector<Violation> violations;
  JobTotals totals;

  // The page rebuilt from the swaths (filled when the job is closed).
  std::string pagePath;            // PNG file, "" when none was written
  std::string pageError;           // why a page due was not written, "" otherwise
  uint32_t pagePeakLinesHeld = 0;  // most page lines in memory at once (page written as printed)
  std::string reportPath;
  int64_t pageFirstLine = 0;
  uint32_t pageLines = 0;
  uint32_t pageWidth = 0;
  uint64_t drops[5] = {};
  uint64_t overprintedPixels[5] = {};
  uint32_t undecodedSwaths = 0;
};

// The report as a JSON document.
std::string ReportJson(const JobReport& report);

// Writes ReportJson to `path` (through a temporary file, removed when writing fails). False with
// the reason in `why` when it cannot be written.
bool WriteReportFile(const JobReport& report, const std::string& path, std::string* why = nullptr);

}  // namespace velmora::vprinter
