/*
 * Edits two different things with one set of function boxes, and kPowerDetectDisable chooses
 * which. With it off, a ticked function gets its list enabled and its output number saved. With it
 * on, the ticks themselves are saved as a bit mask and the lists are not read. Both modes share
 * one save path: read the block, keep a snapshot, edit, ask, then save the differences.
 */
#include "setup/driver_io_dialog.h"

#include <cstring>

#include "params/param_messages.h"
#include "pipeline/print_job.h"
#include "platform/locale.h"
#include "resources/templates/driver_io_dialog.h"
#include "setup/save_review.h"

namespace velmora {
namespace {

using namespace driver_io_ids;

// The index is the output number, and the English table must follow the same order: entry 14 is
// the valve in both. A missing initializer would leave a null pointer at the end, from which no
// string can be built.
constexpr const char* kChineseOutputs[kDriverOutputCount] = {
    "前加热",   "后加热",       "A吸墨", "B吸墨", "吸风",  "吹风",  "热风", "刮片",
    "收纸",     "放纸",         "C吸墨", "D吸墨", "UV1",   "UV2",   "阀",   "中加热",
    "墨盒供电", "吸风(热转印)", "保湿",  "外设0", "外设1", "清洗泵"};
constexpr const char* kEnglishOutputs[kDriverOutputCount] = {
    "HeatOut",      "HeatIn",    "Ink A",    "Ink B", "FanIn", "FanOut",    "FanHeat", "Wipe",
    "Wind",         "Unwind",    "Ink C",    "Ink D", "UV1",   "UV2",       "Valve",   "HeatMid",
    "SubInk Power", "Sub fanin", "Moisture", "Out0",  "Out1",  "Wiper pump"};

}  // namespace

std::vector<std::string> DriverOutputNames(bool chinese) {
  const char* const* names = chinese ? kChineseOutputs : kEnglishOutputs;
  return std::vector<std::string>(names, names + kDriverOutputCount);
}

DriverIoDialog::DriverIoDialog(PrinterParameters& block, PrintJob& job)
    : ui::Dialog(kDriverIoDialog), block_(block), job_(job) {}

void DriverIoDialog::OnInit() {
  const std::vector<std::string> names = DriverOutputNames(platform::IsChineseUi());
  for (int list : kOutputList) SetItems(list, names);
  // The mask in the loop below drops bit 7 of the stored byte, so 0x85 shows output 5.
  Clear();
  // The captions of the interface's language come with the template. A stored number beyond the
  // outputs selects nothing.
  for (int k = 0; k < kFunctionCount; ++k) SetSelection(kOutputList[k], block_.driverIo(k) & 0x7F);
}

void DriverIoDialog::Clear() {
  for (int k = 0; k < kFunctionCount; ++k) {
    SetEnabled(kOutputList[k], false);
    SetChecked(kFunctionBox[k], false);
  }
}

void DriverIoDialog::OnCommand(int id, ui::Notify) {
  if (id == kSave) {
    Save();
    return;
  }
  if (id == kBack) {
    End(ui::kResultCancel);
    return;
  }
  if (id == kPowerDetectDisable) {
    // A tick has another meaning in each mode, so none is carried over. Switching the power mode
    // on ticks the boxes from the mask, where 0x0009 gives functions 0 and 3; switching it off
    // leaves them unticked.
    Clear();
    if (Checked(kPowerDetectDisable)) {
      for (int k = 0; k < kFunctionCount; ++k) {
        if (block_.driverIoMask() & (1u << k)) SetChecked(kFunctionBox[k], true);
      }
    }
    return;
  }
  for (int k = 0; k < kFunctionCount; ++k) {
    if (id == kFunctionBox[k]) SetEnabled(kOutputList[k], Checked(kFunctionBox[k]));
  }
}

void DriverIoDialog::Save() {
  if (!ReadParameters(block_, job_)) return;
  uint8_t snapshot[kParameterBlockBytes];
  CopyParametersOut(block_, snapshot);
  if (Checked(kPowerDetectDisable)) {
    // Built up from zero, so an unticked function loses its bit.
    uint16_t mask = 0;
    for (int k = 0; k < kFunctionCount; ++k) {
      if (Checked(kFunctionBox[k])) mask = static_cast<uint16_t>(mask | 1u << k);
    }
    block_.setDriverIoMask(mask);
  } else {
    // Only ticked functions are written; the others keep the assignment just read from the
    // printer.
    for (int k = 0; k < kFunctionCount; ++k) {
      // A list that shows no output keeps the stored assignment.
      const int output = Selection(kOutputList[k]);
      if (Checked(kFunctionBox[k]) && output >= 0) {
        block_.setDriverIo(k, static_cast<uint8_t>(output));
      }
    }
  }
  if (!ConfirmParameterChanges(*this, block_, snapshot)) {
    std::memcpy(block_.raw, snapshot, kParameterBlockBytes);
    return;
  }
  uint32_t count = 0;
  if (SaveParametersByDifference(block_, snapshot, count, job_) != kSaveDone) return;
  ui::Inform(*this, StatusText(kStatusSaveOk), "OK");
}

}  // namespace velmora
