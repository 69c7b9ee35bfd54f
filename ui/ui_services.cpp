/*
 * Keeps the user interface in use behind one atomic pointer, with a static console object as
 * fallback.
 */
#include "ui/ui_services.h"

#include <atomic>

#include "ui/console_ui.h"

namespace velmora::ui {

namespace {
ConsoleUi gConsoleUi;
std::atomic<UiServices*> gUi{&gConsoleUi};
}  // namespace

UiServices& Ui() {
  return *gUi.load();
}

void SetUi(UiServices* services) {
  gUi.store(services ? services : &gConsoleUi);
}

}  // namespace velmora::ui
