// Shared set-up of the link tests: a temporary home folder with an open job log, a virtual clock,
// a scripted user interface, a fresh job record and the scripted printer behind the in-process
// USB backend.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/inprocess_device.h"
#include "link/log.h"
#include "link/usb_transport.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "transmit/fake_usb_printer.h"
#include "ui/scripted_ui.h"

namespace velmora::test {

// The virtual clock with scheduled actions: an action runs on the first thread whose sleep ends
// at or after its virtual time, so a test can make "the other side" act at an exact moment.
class ScriptedClock final : public platform::ClockSource {
 public:
  explicit ScriptedClock(uint32_t realMicrosPerSleep) : inner_(realMicrosPerSleep) {}
  uint32_t TickMs() override { return inner_.TickMs(); }
  platform::LocalTime Now() override { return inner_.Now(); }
  void SleepMs(uint32_t ms) override {
    inner_.SleepMs(ms);
    RunDue();
  }
  uint64_t SleptMs() const { return inner_.SleptMs(); }

  // Runs `action` once `ms` milliseconds of virtual time have passed from now.
  void After(uint32_t ms, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    actions_.push_back({inner_.TickMs() + ms, std::move(action)});
  }

 private:
  void RunDue() {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lock(mutex_);
      const uint32_t now = inner_.TickMs();
      for (auto it = actions_.begin(); it != actions_.end();) {
        if (static_cast<int32_t>(now - it->first) >= 0) {
          due.push_back(std::move(it->second));
          it = actions_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& action : due) action();
  }

  platform::VirtualClock inner_;
  std::mutex mutex_;
  std::vector<std::pair<uint32_t, std::function<void()>>> actions_;
};

class LinkFixture : public ::testing::Test {
 protected:
  LinkFixture()
      : home_("velmora-link"),
        lcAll_("LC_ALL", "C"),
        clock_(20),
        scopedClock_(clock_),
        backend_(printer_),
        scopedBackend_(backend_),
        job_(std::make_unique<PrintJob>()) {
    ClearJob(*job_);
    std::memset(GetPrinterParameters()->raw, 0, kParameterBlockBytes);
  }

  void SetUp() override {
    ASSERT_EQ(OpenJobLog(*job_), 0);
    SetUsbIds(*job_);
  }

  ~LinkFixture() override { ClosePrinterDevice(*job_); }

  // The lines of the job log written so far (after the version line).
  std::vector<std::string> LogLines() const {
    std::ifstream in(job_->logPath, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
      if (first) {
        first = false;
        continue;
      }
      lines.push_back(line);
    }
    return lines;
  }

  // Number of log lines that contain `text`.
  size_t CountLog(const std::string& text) const {
    size_t n = 0;
    for (const std::string& line : LogLines()) {
      if (line.find(text) != std::string::npos) ++n;
    }
    return n;
  }

  std::string LogText() const { return testing::FileText(job_->logPath); }

  // Polls `done` through the virtual clock (100 ms a try) for at most `virtualMs`.
  template <typename Pred>
  bool WaitFor(Pred done, uint32_t virtualMs = 600000) {
    for (uint32_t waited = 0; waited <= virtualMs; waited += 100) {
      if (done()) return true;
      platform::SleepMs(100);
    }
    return done();
  }

  bool OpenDevice() { return OpenPrinterDevice(*job_); }

  testing::TempHome home_;
  testing::ScopedEnv lcAll_;
  ScriptedClock clock_;
  platform::ScopedClock scopedClock_;
  ui::ScriptedUi ui_;
  FakeUsbPrinter printer_;
  InProcessBackend backend_;
  ScopedUsbBackend scopedBackend_;
  std::unique_ptr<PrintJob> job_;
};

}  // namespace velmora::test
