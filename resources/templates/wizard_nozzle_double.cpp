/*
 * Describes the opening page of the two-head wizard. The operator prints a nozzle plot and
 * compares it with two figures: one with gaps, which calls for cleaning and another print, and a
 * complete one, which allows going on. A row of buttons gives direct access to the later steps.
 * There is nothing to enter, so the page has no Save.
 */
#include "resources/templates/wizard_nozzle_double.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using namespace wizard_ids;

// Steps 2 to 7 use all six step ids and fill columns 0 to 5 of row 4. Step 4 has id 5, since each
// id is one more than its step. The figure with gaps is bitmap 138 and the complete one is 137, so
// the higher number comes first.
constexpr ui::ControlTemplate kControls[] = {
    ui::Control(kStepTitle, K::Static, "第1步 喷孔检查", "Step 1. Nozzle plot").At(0, 0, 1, 6),
    ui::Control(kHeadABox, K::CheckBox, "喷头A", "Nozzle A").At(1, 0),
    ui::Control(kHeadBBox, K::CheckBox, "喷头B", "Nozzle B").At(1, 1),
    ui::Control(kPicture + 138, K::Picture)
        .WithImage("calib_138")
        .Named("Nozzle plot with gaps")
        .At(2, 0, 1, 2),
    ui::Control(kText1315, K::Static, "打印效果如左图\r\n请先<自动清洗>喷头，然后继续打印测试",
                "You should entry the <Auto clean> first when the printed as the left photo, and "
                "<Print> again.")
        .At(2, 2, 1, 4),
    ui::Control(kPicture + 137, K::Picture)
        .WithImage("calib_137")
        .Named("Complete nozzle plot")
        .At(3, 0, 1, 2),
    ui::Control(kText1316, K::Static, "打印效果如左图\r\n点击<下一步>.",
                "Go ahead when you printed as the left photo!")
        .At(3, 2, 1, 4),
    ui::Control(kStep2, K::Button, "2.喷头垂直", "2.Verticality").At(4, 0),
    ui::Control(kStep3, K::Button, "3.纵轴", "3.Vertical axis").At(4, 1),
    ui::Control(kStep4, K::Button, "4.双头水平", "4.Nozzles's horiz gap").At(4, 2),
    ui::Control(kStep5, K::Button, "5.双头垂直", "5.Nozzles's vert. gap").At(4, 3),
    ui::Control(kStep6, K::Button, "6.双向", "6.Bidirectional").At(4, 4),
    ui::Control(kStep7, K::Button, "7.综合", "7.Comprehensive").At(4, 5),
    ui::Control(kPrintingStatus, K::Static).Named("Print status").At(5, 0, 1, 2),
    ui::Control(kPrint, K::Button, "打印测试(&P)", "Print").At(5, 2),
    ui::Control(kBack, K::Button, "前一步", "Backward").At(5, 4),
    ui::Control(kNext, K::Button, "下一步", "Forward").Styled(ui::kDefaultButton).At(5, 5),
};

}  // namespace

// Binds the table to dialog 153.
const ui::DialogTemplate kWizardNozzleDoubleDialog{
    153, "双喷头校准向导", "Double nozzles machine's calibration guid", kControls};

}  // namespace velmora
