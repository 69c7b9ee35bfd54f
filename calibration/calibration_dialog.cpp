/*
 * Shows the alignment values of the parameter block, lets the operator step or type new ones, and
 * writes the checked sections back. A field is held as a base, loaded from the block or typed,
 * plus a delta counted by its buttons, and the text shown is their sum; saving parses the texts
 * again. Bidirectional and horizontal gap values belong to the selected resolution index, fine and
 * vertical gap values to passIndex_, so a new list selection reloads its fields and drops unsaved
 * edits. Test prints run on worker_, and commands and closing are ignored while one runs.
 */
#include "calibration/calibration_dialog.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/wizard_values.h"
#include "params/local_settings.h"
#include "params/param_messages.h"
#include "pipeline/print_job.h"
#include "platform/locale.h"
#include "resources/templates/calibration_dialog.h"

namespace velmora::calibration {
namespace {

using namespace calibration_dialog_ids;

constexpr int kBidirControls[] = {kBidirField, kBidirMinus, kBidirPlus};
constexpr int kVerticalControls[] = {kStepField, kStepMinus, kStepPlus,
                                     kFineField, kFineMinus, kFinePlus};
constexpr int kGapHorizControls[] = {kGapHorizAB, kGapHorizABMinus, kGapHorizABPlus,
                                     kGapHorizAC, kGapHorizACMinus, kGapHorizACPlus,
                                     kGapHorizAD, kGapHorizADMinus, kGapHorizADPlus};
constexpr int kGapVertControls[] = {kGapVertAB, kGapVertABMinus, kGapVertABPlus,
                                    kGapVertAC, kGapVertACMinus, kGapVertACPlus,
                                    kGapVertAD, kGapVertADMinus, kGapVertADPlus};

// Test-print buttons and their pattern codes.
struct TestButton {
  int id;
  uint8_t code;
};
constexpr TestButton kTestButtons[] = {{kNozzleLines, 16}, {kNozzleDots, 17}, {kVerticalLines, 6},
                                       {kBidirPrint, 10},  {kAxisPrint, 12},  {kCheckPrint, 7},
                                       {kTestPrint1, 1},   {kTestPrint9, 9}};

// Taken from the template rather than a hand-kept list, so a control added there is handed to
// worker_ as well; static texts and groups are left out.
std::vector<int> InputControls() {
  std::vector<int> ids;
  for (const ui::ControlTemplate& control : kCalibrationDialog.controls) {
    if (control.kind != ui::ControlKind::Static && control.kind != ui::ControlKind::Group) {
      ids.push_back(control.id);
    }
  }
  return ids;
}

// "%d.%d": the number at the start of the text, and the number that follows the one character
// after it.
void ParseTwoDigitText(std::string_view text, int32_t& integerPart, int32_t& tenths) {
  // Cutting first applies the length limit to both numbers together, not to each one.
  text = text.substr(0, kSaveFieldChars);
  integerPart = ParseSignedDecimal(text, kSaveFieldChars);
  size_t end = 0;
  while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  // The scan above stops behind the first number, and the character there is skipped whatever it
  // is. "12.5" stops at position 2 and parses "5" from position 3; "7." or "7" has nothing left to
  // parse and gives 0.
  tenths = end + 1 < text.size() ? ParseSignedDecimal(text.substr(end + 1), kSaveFieldChars) : 0;
}

std::string FineRefusedMessage(int32_t value) {
  char text[96];
  if (platform::IsChineseUi()) {
    std::snprintf(text, sizeof text, "<微调>输入值%d超出范围,不可保存!", value);
  } else {
    std::snprintf(text, sizeof text, "The input <fine value> %d overflow,can't save!", value);
  }
  return text;
}

}  // namespace

CalibrationDialog::CalibrationDialog(PrinterParameters& block, PrintJob& job,
                                     CalibrationPrinter& printer, CalibrationDialogHooks hooks)
    : ui::Dialog(kCalibrationDialog),
      block_(block),
      job_(job),
      printer_(printer),
      hooks_(std::move(hooks)),
      step_{kStepField},
      fine_{kFineField},
      gapHorizontal_{kGapHorizAB},
      gapVertical_{kGapVertAB},
      worker_(*this, kPrintingStatus, InputControls()) {}

// A running test print has to end before the members go, because worker_ was given a reference to
// this dialog.
CalibrationDialog::~CalibrationDialog() {
  worker_.Join();
}

void CalibrationDialog::OnInit() {
  for (int box : {kBidirSection, kVerticalSection, kGapHorizSection, kGapVertSection}) {
    SetChecked(box, false);
  }
  // All sections start unchecked, so this disables their fields and both lists until the operator
  // picks a section.
  EnableSections();
  SetItems(kPassList, PassListItems(4));
  SetItems(kResolutionList, ResolutionListItems());
  SetSelection(kResolutionList, ResolutionIndexOfX(GetLastResolution() & 0xFFFF));
  // The list holds four pass counts; a printer at eight passes keeps its index (4) for the
  // fields while the list shows no selection.
  passIndex_ = PassIndexOf(block_.passSetting());
  SetSelection(kPassList, passIndex_);
  // Both lists and passIndex_ must be set by now: the first load takes its index from the
  // resolution list, the second from passIndex_.
  LoadResolutionFields();
  LoadPassFields();
  const uint8_t heads = block_.headSelect();
  SetChecked(kHeadABox, (heads & kHeadA) != 0);
  SetChecked(kHeadBBox, (heads & kHeadB) != 0);
  SetChecked(kHeadCBox, (heads & kHeadC) != 0);
  SetChecked(kHeadDBox, (heads & kHeadD) != 0);
}

void CalibrationDialog::EnableSections() {
  const bool bidir = Checked(kBidirSection), vertical = Checked(kVerticalSection);
  const bool gapHoriz = Checked(kGapHorizSection), gapVert = Checked(kGapVertSection);
  for (int id : kBidirControls) SetEnabled(id, bidir);
  for (int id : kVerticalControls) SetEnabled(id, vertical);
  for (int id : kGapHorizControls) SetEnabled(id, gapHoriz);
  for (int id : kGapVertControls) SetEnabled(id, gapVert);
  // A list stays usable while at least one section indexed by it is checked; the bidirectional and
  // horizontal gap sections share the resolution list, the two vertical ones the pass list.
  SetEnabled(kResolutionList, bidir || gapHoriz);
  SetEnabled(kPassList, vertical || gapVert);
}

uint8_t CalibrationDialog::ResolutionIndex() const {
  const int selection = Selection(kResolutionList);
  // No selection is reported as a negative number, which would be no valid index into the block,
  // so it falls back to index 0.
  return static_cast<uint8_t>(selection > 0 ? selection : 0);
}

// Fields of the selected resolution index, their deltas cleared.
void CalibrationDialog::LoadResolutionFields() {
  const uint8_t r = ResolutionIndex();
  // Base and delta alternate here: whole part, its delta, tenths, their delta.
  bidir_ = {block_.bidirValue(r), 0, GetBidirFine(block_, r), 0};
  ShowBidir();
  gapHorizontal_.base = block_.headGapForward(r);
  gapHorizontal_.delta = 0;
  Show(gapHorizontal_);
}

// Fields of the selected pass index, their deltas cleared.
void CalibrationDialog::LoadPassFields() {
  // The step value is not indexed by pass, yet a pass change reloads it too, so an unsaved step
  // edit is lost with the others.
  step_.base = block_.stepValue();
  step_.delta = 0;
  fine_.base = GetStepFine(block_, passIndex_);
  fine_.delta = 0;
  gapVertical_.base = block_.headGapVertical(passIndex_);
  gapVertical_.delta = 0;
  Show(step_);
  Show(fine_);
  Show(gapVertical_);
}

void CalibrationDialog::Show(const StepField& field) {
  SetText(field.edit, std::to_string(field.base + field.delta));
}

void CalibrationDialog::ShowBidir() {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d", bidir_.integerBase + bidir_.integerDelta,
                bidir_.tenthsBase + bidir_.tenthsDelta);
  SetText(kBidirField, text);
}

// Carries on the sum of base and delta, not on the delta alone. From 12.9, held as tenths base 7
// and delta 2, a press makes the sum 10; the whole part rises by one and both tenths numbers are
// cleared, which shows 13.0.
void CalibrationDialog::BidirPlus() {
  ++bidir_.tenthsDelta;
  if (bidir_.tenthsBase + bidir_.tenthsDelta >= 10) {
    ++bidir_.integerDelta;
    bidir_.tenthsBase = 0;
    bidir_.tenthsDelta = 0;
  }
  ShowBidir();
}

// Takes from the tenths delta first, then from the tenths base, so that delta never becomes
// negative. When both are 0 it borrows from the whole part: 12.0 becomes whole delta -1 and tenths
// delta 9, shown as 11.9.
void CalibrationDialog::BidirMinus() {
  if (bidir_.tenthsDelta > 0) {
    --bidir_.tenthsDelta;
  } else if (bidir_.tenthsBase <= 0) {
    --bidir_.integerDelta;
    bidir_.tenthsDelta = 9;
  } else {
    --bidir_.tenthsBase;
  }
  ShowBidir();
}

// Returns false for an id that is no step button, which lets OnCommand go on to the test prints.
// The delta may become negative: base 5 after three presses of minus has delta -3 and shows 2.
bool CalibrationDialog::StepButton(int id) {
  struct Step {
    int button;
    StepField* field;
    int by;
  };
  const Step steps[] = {{kStepMinus, &step_, -1},
                        {kStepPlus, &step_, 1},
                        {kFineMinus, &fine_, -1},
                        {kFinePlus, &fine_, 1},
                        {kGapHorizABMinus, &gapHorizontal_, -1},
                        {kGapHorizABPlus, &gapHorizontal_, 1},
                        {kGapVertABMinus, &gapVertical_, -1},
                        {kGapVertABPlus, &gapVertical_, 1}};
  for (const Step& s : steps) {
    if (s.button == id) {
      s.field->delta += s.by;
      Show(*s.field);
      return true;
    }
  }
  return false;
}

// A value the operator typed becomes the field's base, so that the buttons step from it.
void CalibrationDialog::TakeTypedValue(int id) {
  if (id == kBidirField) {
    ParseTwoDigitText(Text(id), bidir_.integerBase, bidir_.tenthsBase);
    bidir_.integerDelta = bidir_.tenthsDelta = 0;
    return;
  }
  for (StepField* field : {&step_, &fine_, &gapHorizontal_, &gapVertical_}) {
    if (field->edit == id) {
      field->base = ParseSignedDecimal(Text(id), kSaveFieldChars);
      // A delta left over from earlier presses would be added to the typed number: with 40 typed
      // and an old delta of 3, the next plus would show 44 instead of 41.
      field->delta = 0;
    }
  }
}

void CalibrationDialog::OnCommand(int id, ui::Notify code) {
  // Dropping every command during a print keeps the fields and the block unchanged by the operator
  // and prevents a second print from being started.
  if (Printing()) return;
  if (code == ui::Notify::EditChanged) {
    TakeTypedValue(id);
    return;
  }
  switch (id) {
    case kBidirSection:
    case kVerticalSection:
    case kGapHorizSection:
    case kGapVertSection:
      EnableSections();
      return;
    case kPassList:
      // With no selection the previous index stays, which preserves an index that the list cannot
      // show.
      if (Selection(kPassList) >= 0) passIndex_ = static_cast<uint8_t>(Selection(kPassList));
      LoadPassFields();
      return;
    case kResolutionList:
      LoadResolutionFields();
      return;
    case kBidirPlus:
      BidirPlus();
      return;
    case kBidirMinus:
      BidirMinus();
      return;
    case kHeadABox:
    case kHeadBBox:
      // The hook is optional. The new state of the box is only passed on here and not written to
      // block_.
      if (hooks_.headSelection)
        hooks_.headSelection(id == kHeadABox ? kHeadA : kHeadB, Checked(id));
      return;
    case kSave:
      Save();
      return;
    case kBack:
      End(ui::kResultCancel);
      return;
    default:
      break;
  }
  if (StepButton(id)) return;
  for (const TestButton& button : kTestButtons) {
    if (button.id == id) {
      // The job gets copies of the printer pointer and the pattern code, so it depends on no local
      // variable of this call, which may return before the print ends.
      CalibrationPrinter* printer = &printer_;
      const uint8_t pattern = button.code;
      worker_.Start([printer, pattern] { return printer->PrintTestPattern(pattern); });
      return;
    }
  }
}

void CalibrationDialog::OnClose() {
  if (Printing()) return;  // closes once the print has ended
  End(ui::kResultCancel);
}

// Stores the checked sections into the block; false when a value refuses the save.
bool CalibrationDialog::StoreSections() {
  // An empty field leaves the stored value alone. The fine value is looked at only once a step
  // value of 0 or more has been stored.
  if (Checked(kVerticalSection) && !Text(kStepField).empty()) {
    const int32_t value = ParseSignedDecimal(Text(kStepField), kSaveFieldChars);
    if (value >= 0) {
      block_.setStepValue(static_cast<uint16_t>(value));
      step_ = {kStepField, value, 0};
      if (!Text(kFineField).empty()) {
        const int32_t fine = ParseSignedDecimal(Text(kFineField), kSaveFieldChars);
        if (SetStepFine(block_, passIndex_, fine)) {
          fine_ = {kFineField, fine, 0};
        } else {
          // A refused fine value is reported, but the remaining sections are still stored and the
          // save goes on.
          ui::Inform(*this, FineRefusedMessage(fine), "Tip");
        }
      }
    }
  }
  const uint8_t r = ResolutionIndex();
  if (Checked(kBidirSection) && !Text(kBidirField).empty()) {
    int32_t integerPart = 0, tenths = 0;
    ParseTwoDigitText(Text(kBidirField), integerPart, tenths);
    block_.setBidirValue(r, static_cast<uint8_t>(integerPart));
    SetBidirFine(block_, r, static_cast<uint8_t>(tenths));
    bidir_ = {integerPart, 0, tenths, 0};
  }
  if (Checked(kGapHorizSection) && !Text(kGapHorizAB).empty()) {
    const int32_t value = ParseSignedDecimal(Text(kGapHorizAB), kSaveFieldChars);
    // Returning false here makes Save skip the write to the printer.
    if (value < 0) return false;
    block_.setHeadGapForward(r, static_cast<uint8_t>(value));
    gapHorizontal_ = {kGapHorizAB, value, 0};
    if (!Text(kGapHorizAC).empty()) {
      const int32_t c = ParseSignedDecimal(Text(kGapHorizAC), kSaveFieldChars);
      if (c < 0) return false;
      block_.setHeadGapC(r, static_cast<uint8_t>(c));
    }
  }
  if (Checked(kGapVertSection) && !Text(kGapVertAB).empty()) {
    const int32_t value = ParseSignedDecimal(Text(kGapVertAB), kSaveFieldChars);
    if (value < 0) return false;
    block_.setHeadGapVertical(passIndex_, static_cast<uint8_t>(value));
    gapVertical_ = {kGapVertAB, value, 0};
  }
  return true;
}

void CalibrationDialog::Save() {
  bool saved = false;
  // The block is read afresh before the edits go in, so unchecked sections keep the values just
  // read.
  if (ReadParameters(block_, job_)) {
    uint8_t snapshot[kParameterBlockBytes];
    // The snapshot belongs between the read and StoreSections: taken later, it would already
    // contain the edits and the comparison would find no difference to save.
    CopyParametersOut(block_, snapshot);
    uint32_t count = 0;
    saved =
        StoreSections() && SaveParametersByDifference(block_, snapshot, count, job_) == kSaveDone;
  }
  if (saved) {
    // Runs only after the save has reported kSaveDone, so a listener is not told of values that
    // were refused.
    if (hooks_.parametersSaved) hooks_.parametersSaved();
    ui::Inform(*this, ParamMessageText(ParamMessage::SaveSuccess), "OK");
  } else {
    ui::Inform(*this, StatusText(kStatusNoInput), "tip");
  }
}

}  // namespace velmora::calibration
