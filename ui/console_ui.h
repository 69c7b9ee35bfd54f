// The user-interface services of the command-line front ends: no windows, no operator.
#pragma once

#include "ui/ui_services.h"

namespace velmora::ui {

// Prints every message box to stderr and answers it with its default (first) button: Ok for Ok
// and OkCancel, Yes for YesNo and YesNoCancel, Retry for RetryCancel. File choosers print their
// title and return nothing, as if cancelled. Any thread.
class ConsoleUi final : public UiServices {
 public:
  Answer ShowMessage(const MessageBoxRequest& request) override;
  std::optional<std::string> ChooseOpenFile(const FileChooserRequest& request) override;
  std::optional<std::string> ChooseSaveFile(const FileChooserRequest& request) override;
};

// The default button of a button set (its first button).
Answer DefaultAnswer(Buttons buttons);

}  // namespace velmora::ui
