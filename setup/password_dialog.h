// The access code in front of the machine set-up dialog: the operator types the code of the
// connected printer; the right code opens the set-up dialog, the third wrong one closes the
// prompt.
#pragma once

#include <string>

#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "ui/dialog.h"

namespace velmora {

// The access code of `block`: the low byte of machineCode as two upper-case hexadecimal digits,
// then mainBoardSerial as at least five decimal digits ("%02X%05d"). Any thread.
std::string AccessCode(const PrinterParameters& block);

// GUI thread, while no job runs.
class PasswordDialog final : public ui::Dialog {
 public:
  static constexpr int kTries = 3;

  // `mainWindow` owns the set-up dialog that the right code opens (nullptr: this dialog does).
  PasswordDialog(PrinterParameters& block, PrintJob& job, ui::Dialog* mainWindow);
  // Wrong codes typed since the dialog opened. GUI thread.
  int WrongTries() const { return wrongTries_; }

 protected:
  void OnInit() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void CheckCode();

  PrinterParameters& block_;
  PrintJob& job_;
  ui::Dialog* mainWindow_;
  int wrongTries_ = 0;
};

}  // namespace velmora
