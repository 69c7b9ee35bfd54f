// The program's start-up: clear the job record, read the printer's parameters (refusing to run
// without them), show the main window and run the window system until it closes.
//
// The window system is reached through WindowSystem, which the Qt program implements with
// QtWindowSystem and tests implement without any window.
#pragma once

#include <functional>
#include <string>

#include "ui/dialog.h"

namespace velmora {

class MainDialog;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Initialises `dialog` (Dialog::Init), centres it on the desktop and shows it as a modeless
  // window. GUI thread.
  virtual void ShowModeless(ui::Dialog& dialog) = 0;
  // Runs the event loop until every modeless window has ended; returns its result. GUI thread.
  virtual int Run() = 0;
};

struct StartupArgs {
  std::string device;  // --device DEVICE; "" = VELMORA_DEVICE or "usb"
  bool help = false;
};

// Parses the program's arguments: --device DEVICE (or --device=DEVICE) and --help. False with a
// reason in `error` for anything else, or a device address that names no backend.
bool ParseStartupArgs(int argc, const char* const* argv, StartupArgs& out, std::string& error);

// The usage text of --help.
const char* StartupUsage();

// Runs the program: 1 when the printer's parameters cannot be read (after the snap-fail box),
// else the window system's result once the main window has closed. `prepare`, when given, runs
// on the main dialog before it is shown (tests plug their hooks in). GUI thread.
int RunVelmoraTool(WindowSystem& windows, const StartupArgs& args,
                   const std::function<void(MainDialog&)>& prepare = nullptr);

}  // namespace velmora
