// The machine set-up form: some fifty settings of the parameter block (cleaning and suction,
// spitting, heads, secondary ink supply, wiper motor, maintenance station, media and panel).
// It opens with the values of the block the program holds; Save reads the block from the printer
// again, applies the form and saves by difference.
#pragma once

#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "ui/dialog.h"

namespace velmora {

// GUI thread, while no job runs; it reads and saves `block` through `job`'s device.
class MachineSetupDialog final : public ui::Dialog {
 public:
  // `mainWindow` owns the waveform dialog opened from here (nullptr: this dialog does).
  MachineSetupDialog(PrinterParameters& block, PrintJob& job, ui::Dialog* mainWindow);

 protected:
  void OnInit() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void Show();
  void Save();
  // Writes the head-count, head-type and valid-head controls into the block; false (and the
  // message shown) when the ticked heads do not fit the head count.
  bool StoreHeads();

  PrinterParameters& block_;
  PrintJob& job_;
  ui::Dialog* mainWindow_;
};

}  // namespace velmora
