// The assignment of the main board's switched outputs to ten machine functions
// (PrinterParameters.driverIo), and in its second mode the functions whose power detection is
// switched off (PrinterParameters.driverIoMask).
#pragma once

#include <string>
#include <vector>

#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "ui/dialog.h"

namespace velmora {

// The 22 outputs of the board in the interface's language, by output number. Any thread.
constexpr int kDriverOutputCount = 22;
std::vector<std::string> DriverOutputNames(bool chinese);

// GUI thread, while no job runs; it reads and saves `block` through `job`'s device.
class DriverIoDialog final : public ui::Dialog {
 public:
  DriverIoDialog(PrinterParameters& block, PrintJob& job);

 protected:
  void OnInit() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  // Disables every list and unticks every function box.
  void Clear();
  void Save();

  PrinterParameters& block_;
  PrintJob& job_;
};

}  // namespace velmora
