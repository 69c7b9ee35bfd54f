// Services of the user interface that the program's logic asks for: message boxes and file
// choosers. The Qt window layer and the command-line front end each install an implementation;
// tests install a ScriptedUi.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::ui {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

struct MessageBoxRequest {
  const void* owner = nullptr;  // owning window, nullptr for the foreground window
  std::string text;             // UTF-8
  std::string caption;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
};

struct FileFilter {
  std::string description;  // "Parameter table (*.lsd)"
  std::string pattern;      // "*.lsd"; several patterns separated by ';'
};

struct FileChooserRequest {
  std::string title;
  std::vector<FileFilter> filters;
  std::string startFolder;
  std::string proposedName;
};

class UiServices {
 public:
  virtual ~UiServices() = default;
  // Shows a modal message box and returns the button pressed. Any thread: a worker thread blocks
  // until the box is answered.
  virtual Answer ShowMessage(const MessageBoxRequest& request) = 0;
  // File choosers: the chosen path, or nothing when the operator cancelled. Any thread.
  virtual std::optional<std::string> ChooseOpenFile(const FileChooserRequest& request) = 0;
  virtual std::optional<std::string> ChooseSaveFile(const FileChooserRequest& request) = 0;
};

// The services in use (a console implementation until another is installed). Any thread.
UiServices& Ui();
// Installs `services` (nullptr restores the console implementation). Call while no other
// thread uses the services.
void SetUi(UiServices* services);

}  // namespace velmora::ui
