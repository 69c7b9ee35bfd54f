// The program's window system on Qt 6 Widgets: draws dialog models (ui/dialog.h) as windows,
// feeds the operator's actions back into them, and serves message boxes, file choosers and modal
// dialogs for the rest of the program.
//
// Every function here runs on the GUI thread (the thread that created the QtWindowSystem), except
// where a comment says otherwise. Changes that other threads make to a dialog's model reach its
// widgets by queued calls; a message box asked for by a worker thread blocks that worker until the
// operator answers, never the GUI thread.
#pragma once

#include <string>

class QWidget;

namespace velmora::ui {
class Dialog;
}

namespace velmora::ui::qt {

class QtWindowSystem {
 public:
  // Creates the QApplication, loads Qt's own translations for the interface language, and
  // installs the Qt message boxes and file choosers (ui::SetUi) and the Qt modal dialog host
  // (ui::SetHost). One per process.
  QtWindowSystem(int& argc, char** argv);
  // Restores the services and the host that were installed before.
  ~QtWindowSystem();
  QtWindowSystem(const QtWindowSystem&) = delete;
  QtWindowSystem& operator=(const QtWindowSystem&) = delete;

  // Builds the window of `dialog` from its template, runs its Init, and shows it as a modeless
  // top-level window with the program icon, centred on the desktop. The window stays until the
  // dialog ends; `dialog` must outlive it.
  void ShowModeless(Dialog& dialog);
  // Runs the event loop until every modeless window has ended; returns 0.
  int Run();
  // Handles the events that are pending now (tests).
  static void ProcessEvents();
};

// The window showing `dialog` (modeless or modal), or nullptr.
QWidget* WindowOf(const Dialog& dialog);
// The widget of control `id` in the window showing `dialog`, or nullptr (tests press and type
// through it).
QWidget* WidgetOf(const Dialog& dialog, int id);
// Writes a PNG of the window showing `dialog`; false when none is shown or the file cannot be
// written.
bool SaveScreenshot(const Dialog& dialog, const std::string& path);

}  // namespace velmora::ui::qt
