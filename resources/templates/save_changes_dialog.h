// The review of a parameter save: the fields that will change, old and new value, before anything
// is sent (template 900).
#pragma once

#include "ui/dialog_template.h"

namespace velmora {

namespace save_changes_ids {
constexpr int kTemplate = 900;
constexpr int kHeading = 901;
constexpr int kChanges = 902;  // read-only, one change a line
}  // namespace save_changes_ids

extern const ui::DialogTemplate kSaveChangesDialog;

}  // namespace velmora
