// Shared set-up of the log tests: a temporary VELMORA_HOME, a virtual clock at a fixed local time,
// a scripted user interface and a fresh job record.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/log.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "ui/scripted_ui.h"

namespace velmora::testing {

class LogFixture : public ::testing::Test {
 protected:
  static constexpr platform::LocalTime kStart{2024, 1, 31, 9, 5, 12};

  LogFixture()
      : home_("velmora-test"),
        lcAll_("LC_ALL", "C"),
        clock_(0, kStart),
        scoped_(clock_),
        job_(std::make_unique<PrintJob>()) {}

  std::string LogFolder() const { return home_.Path() + "/state/Q7Debug"; }
  std::string Base() const { return LogFolder() + "/Y20240131_0905"; }

  TempHome home_;
  ScopedEnv lcAll_;
  platform::VirtualClock clock_;
  platform::ScopedClock scoped_;
  ui::ScriptedUi ui_;
  std::unique_ptr<PrintJob> job_;
};

}  // namespace velmora::testing
