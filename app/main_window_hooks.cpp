// Where the program's other windows plug into the main window's buttons: one line per window,
// e.g.  hooks.driverIo = [](MainDialog& owner) { DriverIoDialog d; owner.RunModal(d); };
#include "app/main_window.h"
#include "calibration/calibration_windows.h"

namespace velmora {

void InstallMainWindowHooks(MainWindowHooks& hooks) {
  hooks.calibrationDialog = [](MainDialog& owner) {
    OpenCalibrationDialog(owner, {}, static_cast<uint8_t>(owner.SelectedRip()));
  };
  hooks.calibrationWizard = [](MainDialog& owner) {
    OpenCalibrationWizard(owner, owner.FileResolutionX(), owner.FileResolutionY(),
                          static_cast<uint8_t>(owner.SelectedRip()));
  };
}

}  // namespace velmora
