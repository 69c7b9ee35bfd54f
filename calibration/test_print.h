// The test-print driver: prints that are drawn straight into the staging buffer (the nozzle check
// and the verticality check) and the codes the calibration dialog passes.
//
// RunTestPrint clears the job record, reads the parameter block from the printer, opens a job on
// the printer and has the pattern drawn and sent; the print base setup refuses every code other
// than 22 and 23 (Y resolution 900: "Pixel Y Fail"), so those end without a pass.
//
// Threads: the GUI thread (the wizard pages, the calibration dialog, velmoractl's main thread);
// the transmit thread sends the queued passes meanwhile. Each function works only on the job and
// block it is given.
#pragma once

#include <cstdint>

#include "params/printer_parameters.h"
#include "pipeline/print_job.h"

namespace velmora {

// Pattern codes stored in PrintJob::patternKind.
enum PatternKind : uint8_t {
  kPatternNozzleCheck = 22,  // wizard step 1, NozzleCheckPattern
  kPatternVerticality = 23,  // wizard step 2, VerticalityPattern
  kPatternNozzleDots = 17,   // calibration dialog "Nozzle Dots": refused at job create
};

// What the calling page contributes besides the code.
struct TestPrintChoices {
  bool headA = false;        // page's head-A box (1073) checked: adds 0x10 to headLayout
  bool headB = false;        // page's head-B box (1074) checked: adds 0x20 to headLayout
  bool rightToLeft = false;  // verticality page's "R->L" box: the passes print in reverse
  uint8_t ripKind = RipKindValue(RipKind::Parvex);  // the main window's RIP selection (RipKind)
};

// Runs one test print of `patternKind` on `job`, reading the printer's parameters into `block`.
// Returns the job-end result (true once the job was opened and closed, whether or not it
// printed), or false when the parameter block could not be read (no job is opened then). Any
// open device handle of `job` is closed first. GUI thread.
bool RunTestPrint(PrintJob& job, PrinterParameters& block, uint8_t patternKind,
                  const TestPrintChoices& choices);

// Draws the pattern of the job's code (22 or 23) and queues its passes; any other code draws
// nothing. `rightToLeft` is the verticality page's choice. GUI thread, between JobStart and JobEnd.
void DrawTestPattern(PrintJob& job, uint8_t patternKind, bool rightToLeft);

// The nozzle check: 24 blocks, every lane and both of its rows of both heads with small, large
// and small drops; one pass. GUI thread, job started.
void NozzleCheckPattern(PrintJob& job);

// The verticality check: 43 vertical lines of head A's lane 3, printed twice, one band below the
// other; `rightToLeft` prints both passes in reverse. GUI thread, job started.
void VerticalityPattern(PrintJob& job, bool rightToLeft);

// Byte offsets in the staging buffer used by the patterns.
constexpr uint32_t kPatternColumnBytes = 1600;   // one pixel column of head data
constexpr uint32_t kNozzleBlockStride = 480000;  // 300 columns
constexpr uint32_t kNozzleBlockBytes = 481600;   // 301 columns
constexpr uint32_t kNozzleBlocks = 24;
constexpr uint32_t kVerticalityLines = 43;
constexpr uint32_t kVerticalityFirstColumn = 200;
constexpr uint32_t kVerticalityLinePitch = 100;  // columns

// The lane (0..3) and the mask of nozzle-check block `block` (0..23).
uint8_t NozzleBlockLane(uint32_t block);
uint8_t NozzleBlockMask(uint32_t block);

}  // namespace velmora
