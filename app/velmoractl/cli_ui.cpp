#include "app/velmoractl/cli_ui.h"

#include <cstdio>
#include <mutex>

namespace velmora::cli {

namespace {
std::mutex gStderr;  // one message box at a time on stderr
}

ui::Answer CliUi::ShowMessage(const ui::MessageBoxRequest& request) {
  ui::Answer answer;
  switch (request.buttons) {
    case ui::Buttons::YesNo:
    case ui::Buttons::YesNoCancel:
      answer = answerYes_.value_or(true) ? ui::Answer::Yes : ui::Answer::No;
      break;
    case ui::Buttons::OkCancel:
      answer = answerYes_.value_or(true) ? ui::Answer::Ok : ui::Answer::Cancel;
      break;
    case ui::Buttons::RetryCancel:
      answer = answerYes_.value_or(false) ? ui::Answer::Retry : ui::Answer::Cancel;
      break;
    case ui::Buttons::Ok:
    default:
      answer = ui::Answer::Ok;
      break;
  }
  std::lock_guard<std::mutex> lock(gStderr);
  std::fprintf(stderr, "\n[%s] %s\n", request.caption.c_str(), request.text.c_str());
  if (request.buttons != ui::Buttons::Ok) {
    const char* said = answer == ui::Answer::Yes      ? "yes"
                       : answer == ui::Answer::No     ? "no"
                       : answer == ui::Answer::Ok     ? "ok"
                       : answer == ui::Answer::Retry  ? "retry"
                                                      : "cancel";
    std::fprintf(stderr, "  -> %s\n", said);
  }
  return answer;
}

std::optional<std::string> CliUi::ChooseOpenFile(const ui::FileChooserRequest&) {
  return chosenFile_;
}

std::optional<std::string> CliUi::ChooseSaveFile(const ui::FileChooserRequest&) {
  return chosenFile_;
}

}  // namespace velmora::cli
