// Who shows modal dialogs: the Qt renderer in the program, a ScriptedDialogHost in tests.
#pragma once

namespace velmora::ui {

class Dialog;

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Initialises `dialog` (Dialog::Init), shows it modally over `owner` (nullptr: no owner) and
  // returns its result once it has ended. A dialog may open further modal dialogs from its
  // handlers; they nest. GUI thread.
  virtual int RunModal(Dialog& dialog, Dialog* owner) = 0;
};

// The host in use. Without one installed, a modal dialog is initialised and ends at once with
// kResultCancel (a program without a window has no one to answer it). Any thread.
DialogHost& Host();
// Installs `host` (nullptr restores the default). Call while no dialog is open.
void SetHost(DialogHost* host);

}  // namespace velmora::ui
