/*
 * Shows one ink list for each nozzle row of heads A and B and writes the choices back to the
 * printer. The list index is the stored colour code, so nothing is translated between control and
 * block. Opening fills the form from the block in memory. Saving reads the block afresh, takes a
 * snapshot, applies the form, asks for confirmation and saves the differences, so the snapshot
 * must lie between the read and the first edit.
 */
#include "setup/colour_sequence_dialog.h"

#include <cstring>

#include "params/param_messages.h"
#include "pipeline/print_job.h"
#include "platform/locale.h"
#include "resources/templates/colour_sequence_dialog.h"
#include "setup/save_review.h"
#include "setup/setup_windows.h"

namespace velmora {
namespace {

using namespace colour_sequence_ids;

// Both arrays are indexed by head, 0 for A and 1 for B, and must keep the same order.
constexpr const int* kLists[2] = {kHeadAList, kHeadBList};
constexpr uint8_t kPresence[2] = {kHeadA, kHeadB};

}  // namespace

// The position in the list is the colour code, so both languages need the same order and length.
std::vector<std::string> ColourNames(bool chinese) {
  if (chinese) return {"C-青", "M-红", "Y-黄", "K-黑", ""};
  return {"Cyan", "Magenta", "Yellow", "Black", ""};
}

ColourSequenceDialog::ColourSequenceDialog(PrinterParameters& block, PrintJob& job)
    : ui::Dialog(kColourSequenceDialog), block_(block), job_(job) {}

void ColourSequenceDialog::OnInit() {
  // The captions of the interface's language come with the template.
  const std::vector<std::string> names = ColourNames(platform::IsChineseUi());
  for (int head = 0; head < 2; ++head) {
    for (int row = 0; row < kRows; ++row) SetItems(kLists[head][row], names);
  }
  for (int head = 0; head < 2; ++head) {
    // Code 0 also means cyan, so a head counts as unset only when its eight codes are all 0. It
    // then shows 0,1,2,3,3,2,1,0, while 0,1,0,0,0,0,0,0 is shown as stored.
    bool allZero = true;
    for (int row = 0; row < kRows; ++row) allZero &= block_.channelColour(head, row) == 0;
    for (int row = 0; row < kRows; ++row) {
      // A code beyond the list selects nothing.
      const uint8_t code = allZero ? kDefaultRowColours[row] : block_.channelColour(head, row);
      SetSelection(kLists[head][row], code);
    }
    if ((block_.headSelect() & kPresence[head]) == 0) {
      for (int row = 0; row < kRows; ++row) SetEnabled(kLists[head][row], false);
    }
  }
}

void ColourSequenceDialog::OnCommand(int id, ui::Notify) {
  if (id == kSave) {
    Save();
  } else if (id == kBack) {
    End(ui::kResultCancel);
  }
}

void ColourSequenceDialog::Save() {
  if (!ReadParameters(block_, job_)) {
    ReportConnection(false);
    ui::Inform(*this, ParamMessageText(ParamMessage::SnapFail), "TIP");
    return;
  }
  uint8_t snapshot[kParameterBlockBytes];
  CopyParametersOut(block_, snapshot);
  for (int head = 0; head < 2; ++head) {
    // The head mask is the one just read from the printer, not the one OnInit saw. A head missing
    // from it keeps its stored codes.
    if ((block_.headSelect() & kPresence[head]) == 0) continue;
    uint8_t codes[kRows];
    for (int row = 0; row < kRows; ++row) {
      // A list that shows no code keeps the stored one.
      const int code = Selection(kLists[head][row]);
      codes[row] = code >= 0 ? static_cast<uint8_t>(code) : block_.channelColour(head, row);
    }
    // The last argument is the index of the head's first row: 0 for A, 8 for B.
    SetHeadChannelColours(block_, codes, static_cast<size_t>(head) * 8);
  }
  if (!ConfirmParameterChanges(*this, block_, snapshot)) {
    std::memcpy(block_.raw, snapshot, kParameterBlockBytes);
    return;
  }
  uint32_t count = 0;
  if (SaveParametersByDifference(block_, snapshot, count, job_) != kSaveDone) return;
  ReportConnection(true);
  ui::Inform(*this, ParamMessageText(ParamMessage::SaveSuccess), "OK");
}

}  // namespace velmora
