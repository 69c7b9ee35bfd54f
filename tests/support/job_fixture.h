// Common set-up of pipeline tests: a temporary VELMORA_HOME (logs and settings land there), a
// virtual clock, a scripted user interface that answers every message box, a fresh job record
// with an open job log, and a test link installed as the active link.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "link/log.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "support/test_link.h"
#include "ui/scripted_ui.h"

namespace velmora::testing {

// Sets an environment variable for the lifetime of a scope and restores the old value.
class ScopedEnvVar {
 public:
  ScopedEnvVar(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvVar() {
    if (hadOld_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool hadOld_ = false;
};

inline std::string MakeTempHome() {
  std::string templ = (std::filesystem::temp_directory_path() / "velmora-pipe-XXXXXX").string();
  char* dir = mkdtemp(templ.data());
  if (dir == nullptr) throw std::runtime_error("mkdtemp failed");
  return dir;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class JobFixture : public ::testing::Test {
 protected:
  JobFixture()
      : home_(MakeTempHome()),
        env_("VELMORA_HOME", home_.c_str()),
        lcAll_("LC_ALL", "C"),
        scopedClock_(clock_),
        job_(std::make_unique<PrintJob>()),
        scopedLink_(link_) {}
  ~JobFixture() override {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  PrintJob& job() { return *job_; }
  void OpenLog() { ASSERT_EQ(OpenJobLog(*job_), 0); }
  std::string LogText() const { return job_->logEnabled ? ReadWholeFile(job_->logPath) : std::string(); }
  bool LogHas(const std::string& line) const { return LogText().find(line) != std::string::npos; }

  std::string home_;
  ScopedEnvVar env_;
  ScopedEnvVar lcAll_;
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_;
  ui::ScriptedUi ui_;
  std::unique_ptr<PrintJob> job_;  // outlives the link's thread
  TestLink link_;
  ScopedLink scopedLink_;
};

}  // namespace velmora::testing
