/*
 * Describes one wizard page as constant data: a title, checkboxes for two nozzles and a direction,
 * three rows that pair a picture with advice, and a bottom row with the status text and buttons.
 * The array of controls feeds the dialog template at the end, which adds the dialog number and the
 * two captions. There is no behaviour here.
 */
#include "resources/templates/wizard_verticality.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using namespace wizard_ids;

// The grid has six columns: a picture takes the first two and its advice the other four. Keep each
// pair on one row, because the text ids (1319, 1317, 1318) do not follow the picture order.
constexpr ui::ControlTemplate kControls[] = {
    ui::Control(kStepTitle, K::Static, "第2步 喷头垂直(检查安装偏移)", "Step 2. Verticality")
        .At(0, 0, 1, 6),
    ui::Control(kHeadABox, K::CheckBox, "喷头A", "Nozzle A").At(1, 0),
    ui::Control(kHeadBBox, K::CheckBox, "喷头B", "Nozzle B").At(1, 1),
    ui::Control(kRightToLeft, K::CheckBox, "R->L").At(1, 2),
    ui::Control(kPicture + 140, K::Picture)
        .WithImage("calib_140")
        .Named("Lines inclined left")
        .At(2, 0, 1, 2),
    ui::Control(kText1319, K::Static, "线条偏左,位置调节螺丝左松右紧,调节完成后再进行打印测试",
                "Please make the regulating screw tighten the right and release the left,when the "
                "down lines inclined left")
        .At(2, 2, 1, 4),
    ui::Control(kPicture + 141, K::Picture)
        .WithImage("calib_141")
        .Named("Lines inclined right")
        .At(3, 0, 1, 2),
    ui::Control(kText1317, K::Static, "线条偏右,位置调节螺丝右松左紧, 调节完成后再进行打印测试",
                "Please make the regulating screw tighten the left and release the right,when the "
                "down lines inclined right")
        .At(3, 2, 1, 4),
    ui::Control(kPicture + 142, K::Picture)
        .WithImage("calib_142")
        .Named("Vertical lines")
        .At(4, 0, 1, 2),
    ui::Control(kText1318, K::Static, "线条垂直,可以点击进入<下一步>",
                "Go ahead when you printed as the above photo!")
        .At(4, 2, 1, 4),
    ui::Control(kPrintingStatus, K::Static).Named("Print status").At(5, 0, 1, 2),
    ui::Control(kPrint, K::Button, "打印测试(&P)", "Print").At(5, 2),
    ui::Control(kBack, K::Button, "前一步", "Backward").At(5, 4),
    ui::Control(kNext, K::Button, "下一步", "Forward").Styled(ui::kDefaultButton).At(5, 5),
};

}  // namespace

// The extern declaration in the header gives this const object external linkage; without it the
// name would be local to this source file.
const ui::DialogTemplate kWizardVerticalityDialog{
    139, "单喷头校准向导", "Single nozzle machine's calibration guid", kControls};

}  // namespace velmora
