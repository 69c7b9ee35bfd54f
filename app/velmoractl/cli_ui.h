// The user-interface services of velmoractl: message boxes go to stderr, questions are answered
// by --yes / --no, and a file chooser returns the file named on the command line.
#pragma once

#include <optional>
#include <string>

#include "ui/ui_services.h"

namespace velmora::cli {

class CliUi final : public ui::UiServices {
 public:
  // `answerYes`: the answer to Yes/No questions (--yes, --no); nullopt answers with the box's
  // default button. `chosenFile`: what every file chooser returns (nullopt: cancelled).
  CliUi(std::optional<bool> answerYes, std::optional<std::string> chosenFile)
      : answerYes_(answerYes), chosenFile_(std::move(chosenFile)) {}

  ui::Answer ShowMessage(const ui::MessageBoxRequest& request) override;
  std::optional<std::string> ChooseOpenFile(const ui::FileChooserRequest& request) override;
  std::optional<std::string> ChooseSaveFile(const ui::FileChooserRequest& request) override;

 private:
  std::optional<bool> answerYes_;
  std::optional<std::string> chosenFile_;
};

}  // namespace velmora::cli
