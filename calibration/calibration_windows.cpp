/*
 * Runs each calibration window modally over its owner and returns the window's result. Both entry
 * points bind the process-wide job and parameter block and pick the printer the same way: the
 * installed one if there is one, otherwise a pipeline printer built for this call with the
 * caller's RIP selection.
 */
#include "calibration/calibration_windows.h"

#include <memory>
#include <utility>

#include "calibration/calibration_dialog.h"
#include "calibration/wizard_page.h"
#include "calibration/wizard_print_driver.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"

namespace velmora {

int OpenCalibrationWizard(ui::Dialog& owner, uint32_t fileResolutionX, uint32_t fileResolutionY,
                          uint8_t ripKind) {
  // The session may point at this local, so it has to outlive the modal run below.
  calibration::PipelineCalibrationPrinter pipeline(CurrentJob(), CurrentParameters(), ripKind);
  calibration::CalibrationPrinter* installed = calibration::InstalledCalibrationPrinter();
  calibration::WizardSession session;
  session.owner = &owner;
  session.block = &CurrentParameters();
  session.job = &CurrentJob();
  session.printer = installed != nullptr ? installed : &pipeline;
  session.fileResolutionX = fileResolutionX;
  session.fileResolutionY = fileResolutionY;
  // Every machine starts on the two-head chain's first page.
  std::unique_ptr<calibration::WizardPage> first = calibration::MakeWizardPage(153, session);
  return owner.RunModal(*first);
}

int OpenCalibrationDialog(ui::Dialog& owner, CalibrationDialogHooks hooks, uint8_t ripKind) {
  calibration::PipelineCalibrationPrinter pipeline(CurrentJob(), CurrentParameters(), ripKind);
  calibration::CalibrationPrinter* installed = calibration::InstalledCalibrationPrinter();
  // Declared after the pipeline, so destroyed first: the dialog's worker joins its print before
  // the printer goes.
  calibration::CalibrationDialog dialog(CurrentParameters(), CurrentJob(),
                                        installed != nullptr ? *installed : pipeline,
                                        std::move(hooks));
  return owner.RunModal(dialog);
}

}  // namespace velmora
