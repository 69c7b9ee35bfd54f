// The calibration dialog (dialog 131): an engineering form over the wizard's calibration values.
//
// Four sections, each switched on by its check box, show a value loaded from the parameter
// block plus a running delta that the field's minus and plus buttons change; Save stores the
// checked sections into the block and saves it by difference. The test-print buttons start
// their print on the dialog's print worker.
//
// Threads: GUI thread; the test prints run on the print worker (wizard_print_worker.h).
#pragma once

#include <cstdint>

#include "calibration/calibration_windows.h"
#include "calibration/wizard_print_worker.h"
#include "calibration/wizard_prints.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "ui/dialog.h"

namespace velmora::calibration {

class CalibrationDialog final : public ui::Dialog {
 public:
  CalibrationDialog(PrinterParameters& block, PrintJob& job, CalibrationPrinter& printer,
                    CalibrationDialogHooks hooks);
  ~CalibrationDialog() override;

  bool Printing() const { return worker_.Busy(); }
  void WaitForPrint() { worker_.Join(); }

 private:
  // A field that shows base + delta.
  struct StepField {
    int edit;
    int32_t base = 0;
    int32_t delta = 0;
  };
  // The bidirectional field "%d.%d": integer part and tenths digit, each base + delta.
  struct BidirField {
    int32_t integerBase = 0, integerDelta = 0;
    int32_t tenthsBase = 0, tenthsDelta = 0;
  };

  void OnInit() override;
  void OnCommand(int id, ui::Notify code) override;
  void OnClose() override;

  void EnableSections();
  void LoadResolutionFields();
  void LoadPassFields();
  void Show(const StepField& field);
  void ShowBidir();
  void BidirPlus();
  void BidirMinus();
  bool StepButton(int id);
  void TakeTypedValue(int id);
  void Save();
  bool StoreSections();
  uint8_t ResolutionIndex() const;

  PrinterParameters& block_;
  PrintJob& job_;
  CalibrationPrinter& printer_;
  CalibrationDialogHooks hooks_;
  uint8_t passIndex_ = 0;  // the printer's pass index until the operator picks one
  BidirField bidir_;
  StepField step_, fine_, gapHorizontal_, gapVertical_;
  PrintWorker worker_;  // last: its print is joined before anything else goes
};

}  // namespace velmora::calibration
