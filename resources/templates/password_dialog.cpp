/*
 * Lays out a two-row prompt: a label with a masked edit, then OK and Cancel.
 */
#include "resources/templates/password_dialog.h"

#include "ui/dialog.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using namespace password_ids;

// The buttons use the shared ui result ids rather than ids of this template; only the prompt and
// edit have their own.
constexpr ui::ControlTemplate kControls[] = {
    ui::Control(kPrompt, K::Static, "参数设置密码输入:", "Input password:").At(0, 0),
    ui::Control(kCode, K::Edit).Styled(ui::kPassword).Named("Input password:").Width(12).At(0, 1),
    ui::Control(ui::kResultOk, K::Button, "确认", "OK:").Styled(ui::kDefaultButton).At(1, 0),
    ui::Control(ui::kResultCancel, K::Button, "取消", "Cancel").At(1, 1),
};

}  // namespace

const ui::DialogTemplate kPasswordDialog{kTemplate, "Password input", nullptr, kControls};

}  // namespace velmora
