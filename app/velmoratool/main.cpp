// velmoratool: the operator's window program.
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "ui/qt/qt_window_system.h"

namespace {

// Lets the startup code open windows through the WindowSystem interface by forwarding to Qt. It
// keeps only a reference, so the Qt object must outlive it; main declares that one first.
class QtWindows final : public velmora::WindowSystem {
 public:
  explicit QtWindows(velmora::ui::qt::QtWindowSystem& qt) : qt_(qt) {}
  void ShowModeless(velmora::ui::Dialog& dialog) override { qt_.ShowModeless(dialog); }
  int Run() override { return qt_.Run(); }

 private:
  velmora::ui::qt::QtWindowSystem& qt_;
};

}  // namespace

int main(int argc, char** argv) {
  // Qt takes its own options out of argv first.
  velmora::ui::qt::QtWindowSystem qt(argc, argv);
  velmora::StartupArgs args;
  std::string error;
  if (!velmora::ParseStartupArgs(argc, argv, args, error)) {
    std::fprintf(stderr, "velmoratool: %s\n%s", error.c_str(), velmora::StartupUsage());
    // Bad arguments end with 2 and the usage on stderr; asking for help is a success and prints to
    // stdout.
    return 2;
  }
  if (args.help) {
    std::fputs(velmora::StartupUsage(), stdout);
    return 0;
  }
  QtWindows windows(qt);
  return velmora::RunVelmoraTool(windows, args);
}
