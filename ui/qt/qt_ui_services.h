// Message boxes and file choosers as Qt dialogs. Called from the GUI thread they run at once in a
// nested event loop; called from another thread they run on the GUI thread while the caller
// waits for the answer. Installed by QtWindowSystem.
#pragma once

#include "ui/ui_services.h"

namespace velmora::ui::qt {

class QtUiServices final : public UiServices {
 public:
  // Any thread. A message box belongs to the window of the Dialog that `request.owner` points at
  // when that dialog is shown; otherwise it has no parent window. Buttons are Qt's standard ones,
  // so their texts come in the interface language; the first one is the default. Closing the box
  // gives Cancel, or No when there is no Cancel button (the answer also when the window system
  // ends first).
  Answer ShowMessage(const MessageBoxRequest& request) override;
  // Any thread. Qt's own (not the desktop's) file dialog, over the active window.
  std::optional<std::string> ChooseOpenFile(const FileChooserRequest& request) override;
  std::optional<std::string> ChooseSaveFile(const FileChooserRequest& request) override;
};

// The text Qt's file dialog takes for `filter`: "Parameter table (*.lsd *.dat)". Any thread.
std::string FilterText(const FileFilter& filter);

}  // namespace velmora::ui::qt
