// What every fuzz target runs under: a temporary VELMORA_HOME (logs, settings and scratch files
// land there; removed when the process ends), a virtual clock so that waits of the code under
// test cost nothing, and a user interface that answers every message box at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/temp_home.h"
#include "ui/ui_services.h"

namespace velmora::fuzzing {

// Answers every message box with the default answer and every file chooser with the path set
// last. It keeps no record, so its memory stays flat over millions of inputs. Any thread.
class QuietUi final : public ui::UiServices {
 public:
  ui::Answer ShowMessage(const ui::MessageBoxRequest& request) override {
    if (request.buttons == ui::Buttons::YesNo || request.buttons == ui::Buttons::YesNoCancel) {
      return ui::Answer::Yes;
    }
    return ui::Answer::Ok;
  }
  std::optional<std::string> ChooseOpenFile(const ui::FileChooserRequest&) override {
    return chosen;
  }
  std::optional<std::string> ChooseSaveFile(const ui::FileChooserRequest&) override {
    return chosen;
  }

  // What the choosers return; set it only while no other thread uses the services.
  std::optional<std::string> chosen;
};

class FuzzEnvironment {
 public:
  FuzzEnvironment() : home_("velmora-fuzz"), clock_(20) {
    platform::SetClock(&clock_);
    ui::SetUi(&ui_);
  }
  ~FuzzEnvironment() {
    ui::SetUi(nullptr);
    platform::SetClock(nullptr);
  }
  FuzzEnvironment(const FuzzEnvironment&) = delete;
  FuzzEnvironment& operator=(const FuzzEnvironment&) = delete;

  const std::string& Home() const { return home_.Path(); }
  QuietUi& Ui() { return ui_; }

  // Writes `size` bytes as the file `name` in the home folder and returns its path.
  std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) const {
    const std::string path = home_.Path() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + path);
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
      throw std::runtime_error("short write " + path);
    std::fclose(f);
    return path;
  }

  // Files in the log folder now (the job logs of the current input).
  size_t LogFileCount() const {
    std::error_code ec;
    size_t n = 0;
    for (std::filesystem::directory_iterator it(home_.Path() + "/state/Q7Debug", ec), end;
         !ec && it != end; it.increment(ec)) {
      ++n;
    }
    return n;
  }

  // Removes the job logs an input left behind, so that the log folder does not grow.
  void ClearLogs() const {
    std::error_code ec;
    std::filesystem::remove_all(home_.Path() + "/state/Q7Debug", ec);
  }

 private:
  testing::TempHome home_;
  platform::VirtualClock clock_;
  QuietUi ui_;
};

// The environment of this process, made on first use. Call from the thread that runs inputs.
inline FuzzEnvironment& Environment() {
  static FuzzEnvironment environment;
  return environment;
}

}  // namespace velmora::fuzzing
