/*
 * Turns the difference between a snapshot and the edited block into text lines, shows them in a
 * modal dialog and reduces the answer to one bool. The review switch is the only state kept
 * between calls. With it off, or with no differences, the dialog is not built at all.
 */
#include "setup/save_review.h"

#include <utility>

#include "resources/templates/save_changes_dialog.h"
#include "setup/parameter_changes.h"

namespace velmora {

namespace {
bool gReview = true;  // GUI thread
}

SaveChangesDialog::SaveChangesDialog(std::vector<std::string> changes)
    : ui::Dialog(kSaveChangesDialog), changes_(std::move(changes)) {}

void SaveChangesDialog::OnInit() {
  std::string text;
  for (const std::string& line : changes_) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  SetText(save_changes_ids::kChanges, text);
}

void SaveChangesDialog::OnCommand(int id, ui::Notify) {
  if (id == ui::kResultOk || id == ui::kResultCancel) End(id);
}

void SetReviewChangesBeforeSave(bool review) {
  gReview = review;
}

bool ReviewChangesBeforeSave() {
  return gReview;
}

bool ConfirmParameterChanges(ui::Dialog& owner, const PrinterParameters& block,
                             const uint8_t snapshot[kParameterBlockBytes]) {
  if (!gReview) return true;
  // The snapshot goes first as the old side; swapped, the review would show each change backwards.
  std::vector<std::string> changes = DescribeParameterChanges(snapshot, block.raw);
  if (changes.empty()) return true;
  SaveChangesDialog review(std::move(changes));
  return owner.RunModal(review) == ui::kResultOk;
}

}  // namespace velmora
