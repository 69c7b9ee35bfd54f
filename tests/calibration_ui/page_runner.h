// Opens one wizard page on its own, over the test's main window, as the page before it would.
#pragma once

#include <functional>

#include "calibration/wizard_page.h"
#include "calibration_fixture.h"
#include "pipeline/print_job.h"

namespace velmora::calibration::test {

struct PageRun {
  uint32_t fileResolutionX = 360;   // resolution index 2
  uint32_t fileResolutionY = 1200;  // index 2
};

// Runs page `pageId` with `script` as its operator and returns its result; the session stays
// for the test to look at.
inline int RunPage(CalibrationFixture& f, int pageId, std::function<void(WizardPage&)> script,
                   WizardSession* sessionOut = nullptr, PageRun run = {}) {
  WizardSession local;
  WizardSession& session = sessionOut != nullptr ? *sessionOut : local;
  session.owner = &f.owner_;
  session.block = &CurrentParameters();
  session.job = &CurrentJob();
  session.printer = InstalledCalibrationPrinter();
  session.fileResolutionX = run.fileResolutionX;
  session.fileResolutionY = run.fileResolutionY;
  std::unique_ptr<WizardPage> page = MakeWizardPage(pageId, session);
  if (!page) return -1;
  f.host_.Queue(pageId, [&script](ui::Dialog& d) { script(static_cast<WizardPage&>(d)); });
  return f.owner_.RunModal(*page);
}

}  // namespace velmora::calibration::test
