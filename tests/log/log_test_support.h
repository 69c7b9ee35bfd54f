// Shared set-up of the log tests: a temporary VELMORA_HOME, a virtual clock at a fixed local time,
// a scripted user interface and a fresh job record.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "link/log.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "ui/scripted_ui.h"

namespace velmora::testing {

// Sets an environment variable for the lifetime of a scope and restores the old value.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    hadOld_ = old != nullptr;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (hadOld_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool hadOld_ = false;
};

inline std::string MakeTempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
  char* dir = mkdtemp(templ.data());
  if (!dir) throw std::runtime_error("mkdtemp failed");
  return dir;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class LogFixture : public ::testing::Test {
 protected:
  static constexpr platform::LocalTime kStart{2024, 1, 31, 9, 5, 12};

  LogFixture()
      : home_(MakeTempDir()),
        env_("VELMORA_HOME", home_.c_str()),
        lcAll_("LC_ALL", "C"),
        clock_(0, kStart),
        scoped_(clock_),
        job_(std::make_unique<PrintJob>()) {}
  ~LogFixture() override {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  std::string LogFolder() const { return home_ + "/state/Q7Debug"; }
  std::string Base() const { return LogFolder() + "/Y20240131_0905"; }

  std::string home_;
  ScopedEnv env_;
  ScopedEnv lcAll_;
  platform::VirtualClock clock_;
  platform::ScopedClock scoped_;
  ui::ScriptedUi ui_;
  std::unique_ptr<PrintJob> job_;
};

}  // namespace velmora::testing
