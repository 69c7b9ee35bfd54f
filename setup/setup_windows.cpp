/*
 * Builds each set-up window as a local object, runs it modally over the owner and returns its
 * result, so no window outlives its call. All of them edit the same process-wide block and job.
 * Two hooks held here let the dialogs reach back to the main window without depending on it.
 */
#include "setup/setup_windows.h"

#include <utility>

#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "setup/colour_sequence_dialog.h"
#include "setup/driver_io_dialog.h"
#include "setup/machine_setup_dialog.h"
#include "setup/password_dialog.h"

namespace velmora {

namespace {
// Set at start-up and called by the dialogs; GUI thread.
WaveformDialogOpener gWaveformOpener;
ConnectionReporter gConnectionReporter;
}  // namespace

int OpenPasswordThenSetup(ui::Dialog& owner) {
  PasswordDialog dialog(CurrentParameters(), CurrentJob(), &owner);
  return owner.RunModal(dialog);
}

int OpenMachineSetupDialog(ui::Dialog& owner) {
  MachineSetupDialog dialog(CurrentParameters(), CurrentJob(), &owner);
  return owner.RunModal(dialog);
}

int OpenDriverIoDialog(ui::Dialog& owner) {
  DriverIoDialog dialog(CurrentParameters(), CurrentJob());
  return owner.RunModal(dialog);
}

int OpenColourSequenceDialog(ui::Dialog& owner) {
  ColourSequenceDialog dialog(CurrentParameters(), CurrentJob());
  return owner.RunModal(dialog);
}

void SetWaveformDialogOpener(WaveformDialogOpener opener) {
  // Replaces any earlier opener; an empty function switches the hook off.
  gWaveformOpener = std::move(opener);
}

void SetConnectionReporter(ConnectionReporter reporter) {
  gConnectionReporter = std::move(reporter);
}

void OpenWaveformDialog(ui::Dialog& owner) {
  // Calling an empty std::function would throw std::bad_function_call.
  if (gWaveformOpener) gWaveformOpener(owner);
}

void ReportConnection(bool connected) {
  if (gConnectionReporter) gConnectionReporter(connected);
}

}  // namespace velmora
