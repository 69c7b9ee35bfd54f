// Entry points of the calibration windows for the main window: the calibration wizard (button
// "校准向导", 13) and the calibration dialog (button "校准系统", 1083).
//
// The main window reads the parameter block from the printer before calling either (and, for
// the wizard, the resolution of the selected print file); the windows work on the process-wide
// block and job record and print through the installed calibration printer (wizard_prints.h),
// or without one through the test-print driver and the wizard test images with `ripKind`, the
// main window's RIP selection.
#pragma once

#include <cstdint>
#include <functional>

#include "pipeline/print_job.h"
#include "ui/dialog.h"

namespace velmora {

// Opens the wizard's first page (dialog 153) modally over `owner` and returns when the last
// page of the chain has closed, with that page's result. `fileResolutionX/Y` is the resolution
// of the print file selected in the main window (270 x 600 when it could not be read).
// GUI thread.
int OpenCalibrationWizard(ui::Dialog& owner, uint32_t fileResolutionX = 270,
                          uint32_t fileResolutionY = 600,
                          uint8_t ripKind = RipKindValue(RipKind::Parvex));

// What the calibration dialog asks of the main window. Each may be empty.
struct CalibrationDialogHooks {
  // After a successful save: set the parameters-changed flag and refresh the parameter display.
  std::function<void()> parametersSaved;
  // Head box A or B clicked: set (`on`) or clear `headBit` (0x10 or 0x20) in the main window's
  // head selection.
  std::function<void(uint8_t headBit, bool on)> headSelection;
};

// Opens the calibration dialog (dialog 131) modally over `owner` and returns its result.
// GUI thread.
int OpenCalibrationDialog(ui::Dialog& owner, CalibrationDialogHooks hooks = {},
                          uint8_t ripKind = RipKindValue(RipKind::Parvex));

}  // namespace velmora
