/*
 * Shows message boxes as text on stderr and reduces each question to yes or no, which ShowMessage
 * maps to the buttons offered. AnswerYes finds the reply and reports whether it was typed, so that
 * an unprompted reply can be echoed. The file choosers return the preset file without prompting.
 */
#include "app/velmoractl/cli_ui.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "app/velmoractl/cli_text.h"

namespace velmora::cli {

namespace {
std::mutex gStderr;  // one message box at a time on stderr
}

bool CliUi::AnswerYes(const ui::MessageBoxRequest&, bool* asked) {
  *asked = false;
  // Tests whether an answer was given, not its value: a preset false returns No here without
  // prompting.
  if (answerYes_) return *answerYes_;
  if (isatty(STDIN_FILENO) == 0) return false;
  *asked = true;
  std::fputs(Tr("  answer [y/N]: ", "  回答 [y/N]: "), stderr);
  std::fflush(stderr);
  char line[32] = {};
  // End of input declines. Otherwise only the first character counts, so "yes" accepts while " y"
  // and an empty line decline.
  if (std::fgets(line, sizeof line, stdin) == nullptr) return false;
  return line[0] == 'y' || line[0] == 'Y';
}

ui::Answer CliUi::ShowMessage(const ui::MessageBoxRequest& request) {
  // Held until the answer is in, so another thread's box cannot appear between a question and its
  // reply.
  std::lock_guard<std::mutex> lock(gStderr);
  ++messages_;
  std::fprintf(stderr, "\n[%s] %s\n", request.caption.c_str(), request.text.c_str());
  // A plain notice returns before the question path and is never counted as declined.
  if (request.buttons == ui::Buttons::Ok) return ui::Answer::Ok;

  bool asked = false;
  const bool yes = AnswerYes(request, &asked);
  ui::Answer answer;
  switch (request.buttons) {
    case ui::Buttons::OkCancel:
      // With a preset yes, OkCancel gives Ok, RetryCancel gives Retry and the remaining sets give
      // Yes.
      answer = yes ? ui::Answer::Ok : ui::Answer::Cancel;
      break;
    case ui::Buttons::RetryCancel:
      answer = yes ? ui::Answer::Retry : ui::Answer::Cancel;
      break;
    default:
      answer = yes ? ui::Answer::Yes : ui::Answer::No;
      break;
  }
  if (!yes) ++declined_;
  // A typed reply is already visible on the terminal, so only the others are printed.
  if (!asked) {
    const char* said = answer == ui::Answer::Yes     ? "yes"
                       : answer == ui::Answer::No    ? "no"
                       : answer == ui::Answer::Ok    ? "ok"
                       : answer == ui::Answer::Retry ? "retry"
                                                     : "cancel";
    if (answerYes_) {
      std::fprintf(stderr, "  -> %s\n", said);
    } else {
      std::fprintf(stderr,
                   Tr("  -> %s (not a terminal; give --yes to answer yes)\n",
                      "  -> %s (不是终端; 用 --yes 回答是)\n"),
                   said);
    }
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

namespace velmora::cli {
namespace {
CliUi* gCliUi = nullptr;
}
void SetCliUi(CliUi* ui) {
  gCliUi = ui;
}
CliUi* TheCliUi() {
  return gCliUi;
}
}  // namespace velmora::cli
