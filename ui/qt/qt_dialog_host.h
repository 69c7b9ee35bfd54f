// Modal dialogs as Qt windows: RunModal builds the dialog's window over its owner's, initialises
// the dialog and runs a nested event loop until the dialog ends. Installed by QtWindowSystem.
#pragma once

#include "ui/dialog_host.h"

namespace velmora::ui::qt {

class QtDialogHost final : public DialogHost {
 public:
  // GUI thread (called from another thread it runs on the GUI thread while the caller waits).
  // Should the event loop be told to quit while the dialog is open, the dialog ends with
  // kResultCancel.
  int RunModal(Dialog& dialog, Dialog* owner) override;
};

}  // namespace velmora::ui::qt
