// The review step of the set-up windows' saves: before a save by difference sends anything, a
// small modal dialog lists the fields that will change, old and new value, and the operator
// saves or goes back. The save itself is untouched: it sends what it would have sent without the
// review, or nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "params/printer_parameters.h"
#include "ui/dialog.h"

namespace velmora {

// The review dialog: the changes one a line; Save ends it with ui::kResultOk, Back (and closing
// the window) with ui::kResultCancel.
// GUI thread.
class SaveChangesDialog final : public ui::Dialog {
 public:
  explicit SaveChangesDialog(std::vector<std::string> changes);
  const std::vector<std::string>& Changes() const { return changes_; }

 protected:
  void OnInit() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  std::vector<std::string> changes_;
};

// Whether saves are reviewed (on unless turned off). GUI thread.
void SetReviewChangesBeforeSave(bool review);
bool ReviewChangesBeforeSave();

// True when the save may go on: the review is off, `block` does not differ from `snapshot`
// (the save will send nothing), or the operator chose Save in the review shown over `owner`.
// GUI thread.
bool ConfirmParameterChanges(ui::Dialog& owner, const PrinterParameters& block,
                             const uint8_t snapshot[kParameterBlockBytes]);

}  // namespace velmora
