/*
 * Holds what the wizard pages have in common: window events end here and reach a page's own Open
 * and Command only once the title is set and while no print runs. Moving on runs the next page
 * modally from inside the current one, which then ends with the same result, so the chain unwinds
 * from the innermost page outward. Prints go to the worker with the session's printer, and edited
 * values reach the printer as the difference from a freshly read block.
 */
#include "calibration/wizard_page.h"

#include <vector>

#include "calibration/wizard_texts.h"
#include "params/param_messages.h"
#include "resources/templates/wizard_ids.h"
#include "ui/dialog_host.h"
#include "ui/ui_services.h"

namespace velmora::calibration {
namespace {

// The controls the operator can act on: all of them are locked while a print runs.
std::vector<int> InputControlsOf(const ui::DialogTemplate& dialogTemplate) {
  std::vector<int> ids;
  for (const ui::ControlTemplate& control : dialogTemplate.controls) {
    switch (control.kind) {
      case ui::ControlKind::Static:
      case ui::ControlKind::Group:
      case ui::ControlKind::Picture:
        break;
      default:
        ids.push_back(control.id);
    }
  }
  return ids;
}

}  // namespace

WizardPage::WizardPage(const ui::DialogTemplate& dialogTemplate, WizardSession& session)
    : ui::Dialog(dialogTemplate),
      session_(session),
      worker_(*this, wizard_ids::kPrintingStatus, InputControlsOf(dialogTemplate)) {}

WizardPage::~WizardPage() {
  // The print thread's last steps write to this window's controls, so it has to end while the
  // dialog base still exists.
  worker_.Join();
}

void WizardPage::OnInit() {
  SetTitle(WizardTitle(session_.job->doubleHead));
  Open();
}

void WizardPage::OnCommand(int id, ui::Notify code) {
  if (Printing()) return;
  Command(id, code);
}

void WizardPage::OnClose() {
  if (Printing()) return;  // the print ends first; the page then closes normally
  if (ConfirmOnClose() && !Confirm()) return;
  End(ui::kResultCancel);
}

bool WizardPage::Confirm() {
  if (FieldsMatchBlock()) return true;
  ui::MessageBoxRequest request;
  request.owner = static_cast<const ui::Dialog*>(this);
  request.text = ParamMessageText(ParamMessage::UnsavedChange);
  request.caption = "Tip";
  request.buttons = ui::Buttons::YesNo;
  request.icon = ui::Icon::Question;
  return ui::Ui().ShowMessage(request) == ui::Answer::Yes;
}

bool WizardPage::ReadBlock() {
  return ReadParameters(*session_.block, *session_.job);
}

void WizardPage::GoTo(int pageId) {
  std::unique_ptr<WizardPage> page = MakeWizardPage(pageId, session_);
  // An id without a page leaves the current page open and unchanged.
  if (!page) return;
  const int result = ui::Host().RunModal(*page, session_.owner);
  End(result);
}

int WizardPage::FirstPageOfMachine() const {
  return session_.job->doubleHead == 1 ? 153 : 135;
}

void WizardPage::StartPrint(std::function<bool(CalibrationPrinter&)> print) {
  CalibrationPrinter* printer = session_.printer;
  worker_.Start([printer, print = std::move(print)] { return print(*printer); });
}

void WizardPage::CheckOneHeadBox() {
  // Exactly one box ends up checked: a selection of 0x30 (both heads) gives A alone, and 0 gives
  // B.
  const bool headA = (session_.block->headSelect() & kHeadA) != 0;
  SetChecked(wizard_ids::kHeadABox, headA);
  SetChecked(wizard_ids::kHeadBBox, !headA);
}

HeadBoxes WizardPage::Heads() const {
  return {Checked(wizard_ids::kHeadABox), Checked(wizard_ids::kHeadBBox)};
}

void WizardPage::SaveFields(const std::function<void()>& store) {
  if (!ReadBlock()) return;
  uint8_t snapshot[kParameterBlockBytes];
  // The snapshot has to fall between the read and store(): taken after store() it would equal the
  // block, and the save would find no difference to write.
  CopyParametersOut(*session_.block, snapshot);
  store();
  uint32_t count = 0;
  if (SaveParametersByDifference(*session_.block, snapshot, count, *session_.job) == kSaveDone) {
    ui::Inform(*this, StatusText(kStatusSaveOk), "OK");
  }
}

}  // namespace velmora::calibration
