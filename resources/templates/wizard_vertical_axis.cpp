/*
 * Describes the vertical axis page, which calibrates the feed through a step value and a fine
 * value. The operator prints with a chosen pass setting, finds the matching one of three numbered
 * figures, corrects either value and prints again. Help and print status start without text.
 */
#include "resources/templates/wizard_vertical_axis.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using namespace wizard_ids;

// The two values work in opposite directions: figure 2 asks for a lower fine value or a higher
// step, figure 3 for the reverse. Numbered figures need two ids from one bitmap number, so 169
// gives the label 22169 and the picture 20169. The arrows follow their fields: 24331 for the step
// and 24277 for the fine value.
constexpr ui::ControlTemplate kControls[] = {
    ui::Control(kStepTitle, K::Static, "第3步 纵轴校准", "Step 3. Vertical axis").At(0, 0, 1, 6),
    ui::Control(kValueLabel, K::Static, "纵轴:", "Value:").At(1, 0),
    ui::Control(kStepField, K::Edit).Named("Value").Width(7).At(1, 1),
    ui::Control(kSpin + kStepField, K::Spin).Buddy(kStepField).Named("Value steps").At(1, 2),
    ui::Control(kPassList, K::DropDown).Named("Pass").Width(8).At(1, 3),
    ui::Control(kHeadABox, K::CheckBox, "喷头A", "Nozzle A").At(1, 4),
    ui::Control(kHeadBBox, K::CheckBox, "喷头B", "Nozzle B").At(1, 5),
    ui::Control(kFineLabel, K::Static, "微调:", "Mini value:").At(2, 0),
    ui::Control(kFineField, K::Edit).Named("Mini value").Width(7).At(2, 1),
    ui::Control(kSpin + kFineField, K::Spin).Buddy(kFineField).Named("Mini value steps").At(2, 2),
    ui::Control(kPictureLabel + 169, K::Static, "1:").At(3, 0),
    ui::Control(kPicture + 169, K::Picture)
        .WithImage("calib_169")
        .Named("Figure 1: feed calibrated")
        .At(3, 1),
    ui::Control(kPictureLabel + 170, K::Static, "2:").At(3, 2),
    ui::Control(kPicture + 170, K::Picture)
        .WithImage("calib_170")
        .Named("Figure 2: lower the fine value or raise the step")
        .At(3, 3),
    ui::Control(kPictureLabel + 171, K::Static, "3:").At(3, 4),
    ui::Control(kPicture + 171, K::Picture)
        .WithImage("calib_171")
        .Named("Figure 3: raise the fine value or lower the step")
        .At(3, 5),
    ui::Control(kHelp, K::Static).Named("Help").At(4, 0, 1, 6),
    ui::Control(kPrintingStatus, K::Static).Named("Print status").At(5, 0, 1, 2),
    ui::Control(kPrint, K::Button, "打印测试(&P)", "Print").At(5, 2),
    ui::Control(kSave, K::Button, "保存", "Save").At(5, 3),
    ui::Control(kBack, K::Button, "前一步", "Backward").At(5, 4),
    ui::Control(kNext, K::Button, "下一步", "Forward").Styled(ui::kDefaultButton).At(5, 5),
};

}  // namespace

// Dialog 144, with the one-head title.
const ui::DialogTemplate kWizardVerticalAxisDialog{
    144, "单喷头校准向导", "Single nozzle machine's calibration guid", kControls};

}  // namespace velmora
