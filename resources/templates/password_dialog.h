// The access-code prompt in front of the machine set-up dialog (template 166).
#pragma once

#include "ui/dialog_template.h"

namespace velmora {

namespace password_ids {
constexpr int kTemplate = 166;
constexpr int kPrompt = 1343;  // label
constexpr int kCode = 1257;    // password edit
}  // namespace password_ids

extern const ui::DialogTemplate kPasswordDialog;

}  // namespace velmora
