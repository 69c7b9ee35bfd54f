/*
 * Describes the two-head wizard's vertical gap page: one value with arrows, a pass list in place
 * of a resolution list, and figures for the white line above, below and joined with the black one.
 * The help text is left empty for other code to supply.
 */
#include "resources/templates/wizard_head_gap_vertical.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using namespace wizard_ids;

// kGapVertical is 1278, the same number as kGapReverse on the horizontal page, so a field id must
// be read together with its page. Bitmap 1276 gets id 21276; bitmap numbers have to stay below
// 2000 or they would run into kPictureLabel at 22000.
constexpr ui::ControlTemplate kControls[] = {
    ui::Control(kStepTitle, K::Static, "第5步 双喷头-垂直距离", "Step 5. Nozzles's vert. gap")
        .At(0, 0, 1, 6),
    ui::Control(kPassList, K::DropDown).Named("Pass").Width(8).At(1, 0, 1, 2),
    ui::Control(kValueLabel, K::Static, "校准值:", "Value:").At(1, 2),
    ui::Control(kGapVertical, K::Edit).Named("Value").Width(5).At(1, 3),
    ui::Control(kSpin + kGapVertical, K::Spin).Buddy(kGapVertical).Named("Value steps").At(1, 4),
    ui::Control(kPicture + 151, K::Picture)
        .WithImage("calib_151")
        .Named("White line above the black line")
        .At(2, 0, 1, 2),
    ui::Control(kPicture + 152, K::Picture)
        .WithImage("calib_152")
        .Named("White line below the black line")
        .At(2, 2, 1, 2),
    ui::Control(kPicture + 1276, K::Picture)
        .WithImage("calib_1276")
        .Named("Lines of both heads joined")
        .At(2, 4, 1, 2),
    ui::Control(kHelp, K::Static).Named("Help").At(3, 0, 1, 6),
    ui::Control(kPrintingStatus, K::Static).Named("Print status").At(4, 0, 1, 2),
    ui::Control(kPrint, K::Button, "打印测试(&P)", "Print").At(4, 2),
    ui::Control(kSave, K::Button, "保存", "Save").At(4, 3),
    ui::Control(kBack, K::Button, "前一步", "Backward").At(4, 4),
    ui::Control(kNext, K::Button, "下一步", "Forward").Styled(ui::kDefaultButton).At(4, 5),
};

}  // namespace

const ui::DialogTemplate kWizardHeadGapVerticalDialog{
    146, "双喷头校准向导", "Double nozzles machine's calibration guid", kControls};

}  // namespace velmora
