// Where the program's other windows plug into the main window's buttons: one line per window,
// e.g.  hooks.driverIo = [](MainDialog& owner) { DriverIoDialog d; owner.RunModal(d); };
#include "app/main_window.h"
#include "app/waveform_dialog.h"
#include "calibration/calibration_windows.h"
#include "setup/setup_windows.h"

namespace velmora {

void InstallMainWindowHooks(MainWindowHooks& hooks) {
  hooks.passwordThenSetup = [](MainDialog& owner) { OpenPasswordThenSetup(owner); };
  hooks.driverIo = [](MainDialog& owner) { OpenDriverIoDialog(owner); };
  hooks.colourSequence = [](MainDialog& owner) {
    SetConnectionReporter([&owner](bool connected) { owner.NoteConnected(connected); });
    OpenColourSequenceDialog(owner);
    SetConnectionReporter(nullptr);
  };
  // The set-up dialog's "波形加载" button.
  SetWaveformDialogOpener([](ui::Dialog& owner) {
    WaveformDialog dialog;
    owner.RunModal(dialog);
  });
  hooks.calibrationDialog = [](MainDialog& owner) {
    OpenCalibrationDialog(owner, {}, static_cast<uint8_t>(owner.SelectedRip()));
  };
  hooks.calibrationWizard = [](MainDialog& owner) {
    OpenCalibrationWizard(owner, owner.FileResolutionX(), owner.FileResolutionY(),
                          static_cast<uint8_t>(owner.SelectedRip()));
  };
}

}  // namespace velmora
