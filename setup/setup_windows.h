// The engineer's windows of the main window: the access code in front of the machine set-up form,
// the driver IO assignment and the colour sequence. Each runs one edit cycle on the process-wide
// parameter block (CurrentParameters) with the process-wide job record's device (CurrentJob).
//
// The main window reads the block (and refreshes its title) before it opens one of them, and
// plugs in the hooks below once at start-up.
//
// Threads: GUI thread only, while no job runs.
#pragma once

#include <functional>

#include "pipeline/print_job.h"
#include "ui/dialog.h"

namespace velmora {

// Button "参数设置" / "Engineer": the password dialog over `owner`; the right code opens the
// set-up dialog, also over `owner`. Returns the password dialog's result.
int OpenPasswordThenSetup(ui::Dialog& owner);
// The set-up dialog over `owner` without the access code (the password dialog's second step).
int OpenMachineSetupDialog(ui::Dialog& owner);
// Button "端口设置" / "Driver Setup": the driver IO dialog over `owner`.
int OpenDriverIoDialog(ui::Dialog& owner);
// Button "颜色序列" / "Series Color": the colour sequence dialog over `owner`.
int OpenColourSequenceDialog(ui::Dialog& owner);

// Opens the waveform dialog modally over `owner` (the window the set-up dialog was opened over).
// Called by the set-up dialog's button "波形加载". Until one is set, the button does nothing.
using WaveformDialogOpener = std::function<void(ui::Dialog& owner)>;
void SetWaveformDialogOpener(WaveformDialogOpener opener);

// Told the outcome of the colour sequence dialog's printer access: false after a failed read,
// true after a save; the main window stores it as its connection state and refreshes its title.
// Until one is set, nothing is told.
using ConnectionReporter = std::function<void(bool connected)>;
void SetConnectionReporter(ConnectionReporter reporter);

// Used by the dialogs: run the hooks (nothing when none is set).
void OpenWaveformDialog(ui::Dialog& owner);
void ReportConnection(bool connected);

}  // namespace velmora
