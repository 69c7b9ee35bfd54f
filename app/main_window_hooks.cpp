// Where the program's other windows plug into the main window's buttons: one line per window,
// e.g.  hooks.driverIo = [](MainDialog& owner) { DriverIoDialog d; owner.RunModal(d); };
#include "app/main_window.h"

namespace velmora {

void InstallMainWindowHooks(MainWindowHooks& hooks) {
  (void)hooks;
}

}  // namespace velmora
