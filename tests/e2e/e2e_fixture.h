// Set-up of the end-to-end tests: a temporary VELMORA_HOME, English texts, a virtual clock, a
// scripted user interface that answers (and records) every message box, the transmit link as the
// active job link, and helpers that write print files and run them as the job thread does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/job_options.h"
#include "e2e/source_image.h"
#include "link/transmit.h"
#include "pipeline/job_lifecycle.h"
#include "pipeline/job_link.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "ui/scripted_ui.h"

namespace velmora::e2e {

// Installs a job link for the lifetime of a scope.
class ScopedJobLink {
 public:
  explicit ScopedJobLink(JobLink& link) { SetActiveLink(&link); }
  ~ScopedJobLink() { SetActiveLink(nullptr); }
  ScopedJobLink(const ScopedJobLink&) = delete;
  ScopedJobLink& operator=(const ScopedJobLink&) = delete;
};

// The chart every job prints unless a test says otherwise: a few swaths at 600 dpi. The fault
// tests print a taller one so that a fault can strike in the middle of the job.
constexpr uint32_t kChartWidth = 48;
constexpr uint32_t kChartHeight = 20;
constexpr uint32_t kTallChartHeight = 800;  // four swaths

class HostFixture : public ::testing::Test {
 protected:
  HostFixture()
      : home_("velmora-e2e"), lcAll_("LC_ALL", "C"), scopedClock_(clock_), scopedLink_(link_) {}

  // The process-wide job record, as the front ends use it.
  PrintJob& job() { return CurrentJob(); }

  // Writes the chart as a print file of `kind`; its planes go to planes_.
  std::string MakeFile(RipKind kind, uint16_t xResolution = 360, uint16_t yResolution = 600,
                       uint32_t height = kChartHeight, bool whiteFromAlpha = false) {
    const std::string path = home_.Path() + "/" + RipName(kind) + ".prn";
    std::string error;
    EXPECT_TRUE(WriteJobFile(ChartImage(kChartWidth, height), kind, xResolution, yResolution,
                             whiteFromAlpha, path, planes_, &error))
        << error;
    return path;
  }

  // Fills the job as the job thread does and runs it; returns what RunPrintFile returns.
  uint32_t PrintFile(const std::string& path, RipKind kind, const std::string& copies = "1") {
    JobOptions options;
    options.path = path;
    options.ripKind = kind;
    options.copiesText = copies;
    lastKind_ = kind;
    if (!FillJobFromOptions(job(), options)) {
      ADD_FAILURE() << "the job options were refused";
      return 99;
    }
    return RunPrintFile(job());
  }

  // The log of the job that ran last ("" when none was opened).
  std::string JobLog() {
    return job().logPath[0] != '\0' ? testing::FileText(job().logPath) : std::string();
  }
  bool LogHas(const std::string& text) { return JobLog().find(text) != std::string::npos; }

  // The texts of the message boxes shown so far.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui_.Messages()) texts.push_back(m.text);
    return texts;
  }

  PageLayout Layout() { return LayoutOfJob(job(), lastKind_, planes_.height); }

  testing::TempHome home_;
  testing::ScopedEnv lcAll_;
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_;
  ui::ScriptedUi ui_;
  TransmitLink link_;
  ScopedJobLink scopedLink_;
  rasterize::PlaneImage planes_;
  RipKind lastKind_ = RipKind::PhotoPrint;
};

}  // namespace velmora::e2e
