/*
 * Serves each request by printing to stderr under a file-local mutex, which code elsewhere that
 * writes to stderr cannot take, and then returning at once without waiting for anyone.
 */
#include "ui/console_ui.h"

#include <cstdio>
#include <mutex>

namespace velmora::ui {

namespace {
// Keeps the lines of boxes raised by different threads apart.
std::mutex gStderrMutex;
}  // namespace

Answer DefaultAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
      return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
      return Answer::Yes;
    case Buttons::RetryCancel:
      return Answer::Retry;
  }
  // Without a default label, compilers can warn when the switch misses an enumerator. A value that
  // matches no case ends up here and is answered with Ok.
  return Answer::Ok;
}

Answer ConsoleUi::ShowMessage(const MessageBoxRequest& request) {
  std::lock_guard<std::mutex> lock(gStderrMutex);
  std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
  return DefaultAnswer(request.buttons);
}

std::optional<std::string> ConsoleUi::ChooseOpenFile(const FileChooserRequest& request) {
  std::lock_guard<std::mutex> lock(gStderrMutex);
  std::fprintf(stderr, "[%s] no file chooser on the console\n", request.title.c_str());
  return std::nullopt;
}

std::optional<std::string> ConsoleUi::ChooseSaveFile(const FileChooserRequest& request) {
  std::lock_guard<std::mutex> lock(gStderrMutex);
  std::fprintf(stderr, "[%s] no file chooser on the console\n", request.title.c_str());
  return std::nullopt;
}

}  // namespace velmora::ui
