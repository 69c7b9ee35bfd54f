// The user-interface services of velmoractl: message boxes go to stderr; questions are answered
// by --yes / --no, else asked on the terminal when stdin is one, else answered with the answer
// that changes nothing (No, Cancel). A file chooser returns the file named on the command line.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "ui/ui_services.h"

namespace velmora::cli {

class CliUi final : public ui::UiServices {
 public:
  // `answerYes`: the answer to questions (--yes, --no); nullopt: ask on a terminal or decline.
  // `chosenFile`: what every file chooser returns (nullopt: cancelled).
  CliUi(std::optional<bool> answerYes, std::optional<std::string> chosenFile)
      : answerYes_(answerYes), chosenFile_(std::move(chosenFile)) {}

  ui::Answer ShowMessage(const ui::MessageBoxRequest& request) override;
  std::optional<std::string> ChooseOpenFile(const ui::FileChooserRequest& request) override;
  std::optional<std::string> ChooseSaveFile(const ui::FileChooserRequest& request) override;

  // Message boxes shown so far, and questions answered No or Cancel. Any thread.
  unsigned MessagesShown() const { return messages_.load(); }
  unsigned QuestionsDeclined() const { return declined_.load(); }

 private:
  // The answer to a question: given, typed on the terminal, or declined.
  bool AnswerYes(const ui::MessageBoxRequest& request, bool* asked);

  std::optional<bool> answerYes_;
  std::optional<std::string> chosenFile_;
  std::atomic<unsigned> messages_{0};
  std::atomic<unsigned> declined_{0};
};

}  // namespace velmora::cli

namespace velmora::cli {
// The front end's own UI object, for the commands to see what was shown and answered.
// Main thread.
void SetCliUi(CliUi* ui);
CliUi* TheCliUi();
}  // namespace velmora::cli
