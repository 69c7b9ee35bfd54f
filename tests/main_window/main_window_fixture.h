// Set-up of the main window tests: the host of the end-to-end tests (temporary home, English
// texts, virtual clock, scripted message boxes and file choosers) with the virtual printer behind
// a switch that can take it off the cable, a scripted host for modal dialogs, and a window
// system without windows that runs a test's script as the event loop.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "e2e/printer_fixture.h"
#include "link/inprocess_device.h"
#include "link/usb_device.h"
#include "support/switchable_peer.h"
#include "ui/scripted_dialog_host.h"

namespace velmora::testing {

namespace mid = main_dialog;

// The event loop of a test: Run calls the script with the shown main dialog.
class HeadlessWindows final : public WindowSystem {
 public:
  std::function<void(MainDialog&)> script;
  int shown = 0;
  bool endedWhenRunReturned = false;

  void ShowModeless(ui::Dialog& dialog) override {
    ++shown;
    dialog_ = &dialog;
    dialog.Init();
  }
  int Run() override {
    if (script && dialog_ != nullptr) script(static_cast<MainDialog&>(*dialog_));
    endedWhenRunReturned = dialog_ != nullptr && dialog_->HasEnded();
    return 0;
  }

 private:
  ui::Dialog* dialog_ = nullptr;
};

class MainWindowTest : public e2e::VirtualPrinterFixture {
 protected:
  MainWindowTest() : cable_(printer_), backend_(cable_), scopedBackend_(backend_) {}

  // Runs the program's start-up with `script` as the event loop; returns its exit code.
  int Start(std::function<void(MainDialog&)> script, const StartupArgs& args = {}) {
    windows_.script = std::move(script);
    return RunVelmoraTool(windows_, args, prepare_);
  }

  // Chooses `path` with the "..." button.
  static void ChooseFile(ui::ScriptedUi& ui, MainDialog& d, const std::string& path) {
    ui.QueueOpenFile(path);
    ASSERT_TRUE(d.Click(mid::kChooseFile));
  }

  // Waits (real time, yielding) until `done` holds; false after a safety limit.
  static bool WaitUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::yield();
    }
    return true;
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui_.Messages()) texts.push_back(m.text);
    return texts;
  }

  SwitchablePeer cable_;
  InProcessBackend backend_;
  ScopedUsbBackend scopedBackend_;
  ui::ScriptedDialogHost dialogs_;
  HeadlessWindows windows_;
  std::function<void(MainDialog&)> prepare_;
};

}  // namespace velmora::testing
