/*
 * Describes the one-head wizard's bidirectional page as a constant control table plus the dialog
 * template that publishes it. The operator prints a test, compares it with three figures, changes
 * the value or its fine part, and prints again until the lines merge. Ids come from the set shared
 * by the wizard pages.
 */
#include "resources/templates/wizard_bidir_single.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using namespace wizard_ids;

// Layout-only ids are computed from a base: the arrows of kBidirValue get 23000 + 1257 = 24257,
// and bitmap 147 gets 20147 with image "calib_147". Keep the number in the id and in the image
// name the same. Buddy ties each pair of arrows to its edit. Each figure shares a row with its
// advice, and row 6 holds no control.
constexpr ui::ControlTemplate kControls[] = {
    ui::Control(kStepTitle, K::Static, "第4步 双向校准", "Step 4. Bidirectional").At(0, 0, 1, 6),
    ui::Control(kResolutionLabel, K::Static, "分辨率:", "Resolution:").At(1, 0),
    ui::Control(kResolutionList, K::DropDown).Named("Resolution").Width(8).At(1, 1, 1, 2),
    ui::Control(kHeadABox, K::CheckBox, "喷头A", "Nozzle A").At(1, 4),
    ui::Control(kHeadBBox, K::CheckBox, "喷头B", "Nozzle B").At(1, 5),
    ui::Control(kValueLabel, K::Static, "校准值:", "Value:").At(2, 0),
    ui::Control(kBidirValue, K::Edit).Named("Value").Width(5).At(2, 1),
    ui::Control(kSpin + kBidirValue, K::Spin).Buddy(kBidirValue).Named("Value steps").At(2, 2),
    ui::Control(kBidirFineLabel, K::Static, "微调:", "Mini value:").At(2, 3),
    ui::Control(kBidirFine, K::Edit).Named("Mini value").Width(5).At(2, 4),
    ui::Control(kSpin + kBidirFine, K::Spin).Buddy(kBidirFine).Named("Mini value steps").At(2, 5),
    ui::Control(kPicture + 147, K::Picture)
        .WithImage("calib_147")
        .Named("Shorter lines on the right")
        .At(3, 1),
    ui::Control(kText1319, K::Static, "短线在右，校准值需要减少",
                "The value should cut down when the shorter in the right.")
        .At(3, 2, 1, 4),
    ui::Control(kPicture + 148, K::Picture)
        .WithImage("calib_148")
        .Named("Shorter lines on the left")
        .At(4, 1),
    ui::Control(kText1317, K::Static, "短线在左，校准值需要增加",
                "The value should increase when the shorter in the left.")
        .At(4, 2, 1, 4),
    ui::Control(kPicture + 149, K::Picture).WithImage("calib_149").Named("Lines merged").At(5, 1),
    ui::Control(kText1318, K::Static, "长短线合体，则进行<下一步>",
                "Go ahead when the lines had merged!")
        .At(5, 2, 1, 4),
    ui::Control(kPrintingStatus, K::Static).Named("Print status").At(7, 0, 1, 2),
    ui::Control(kPrint, K::Button, "打印测试(&P)", "Print").At(7, 2),
    ui::Control(kSave, K::Button, "保存", "Save").At(7, 3),
    ui::Control(kBack, K::Button, "前一步", "Backward").At(7, 4),
    ui::Control(kNext, K::Button, "下一步", "Forward").Styled(ui::kDefaultButton).At(7, 5),
};

}  // namespace

// Dialog number first, then the Chinese and English titles.
const ui::DialogTemplate kWizardBidirSingleDialog{
    143, "单喷头校准向导", "Single nozzle machine's calibration guid", kControls};

}  // namespace velmora
