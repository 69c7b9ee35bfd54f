// Common set-up of pipeline tests: a temporary VELMORA_HOME (logs and settings land there), a
// virtual clock, a scripted user interface that answers every message box, a fresh job record
// with an open job log, and a test link installed as the active link.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/log.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "support/test_link.h"
#include "ui/scripted_ui.h"

namespace velmora::testing {

class JobFixture : public ::testing::Test {
 protected:
  JobFixture()
      : home_("velmora-pipe"),
        lcAll_("LC_ALL", "C"),
        scopedClock_(clock_),
        job_(std::make_unique<PrintJob>()),
        scopedLink_(link_) {}

  PrintJob& job() { return *job_; }
  void OpenLog() { ASSERT_EQ(OpenJobLog(*job_), 0); }
  std::string LogText() const { return job_->logEnabled ? FileText(job_->logPath) : std::string(); }
  bool LogHas(const std::string& line) const { return LogText().find(line) != std::string::npos; }

  TempHome home_;
  ScopedEnv lcAll_;
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_;
  ui::ScriptedUi ui_;
  std::unique_ptr<PrintJob> job_;  // outlives the link's thread
  TestLink link_;
  ScopedLink scopedLink_;
};

}  // namespace velmora::testing
