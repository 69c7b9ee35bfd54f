/*
 * Lays out the confirmation shown before a save: a heading, a read-only list of changes, and Save
 * or Back.
 */
#include "resources/templates/save_changes_dialog.h"

#include "ui/dialog.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using ui::Control;
using namespace save_changes_ids;

// The edit starts empty and must be filled before showing. Back carries the cancel result, so it
// must not write anything.
constexpr ui::ControlTemplate kControls[] = {
    Control(kHeading, K::Static,
            "以下参数将写入打印机:", "These values will be written to the printer:")
        .At(0, 0, 1, 2),
    Control(kChanges, K::Edit)
        .Styled(ui::kReadOnly | ui::kMultiLine)
        .Named("Changes")
        .Width(44)
        .At(1, 0, 1, 2),
    Control(ui::kResultOk, K::Button, "保存", "Save").Styled(ui::kDefaultButton).At(2, 0),
    Control(ui::kResultCancel, K::Button, "返回", "Back").At(2, 1),
};

}  // namespace

// Both title slots are filled, Chinese first.
const ui::DialogTemplate kSaveChangesDialog{kTemplate, "确认保存", "Confirm save", kControls};

}  // namespace velmora
