/*
 * Describes the opening page of the one-head wizard. Before judging the nozzle plot, the operator
 * is told to check that each colour block matches its letter, and to leave and set the colour
 * order if not. Two figures then separate a plot that needs cleaning from a complete one, and
 * buttons lead to the later steps.
 */
#include "resources/templates/wizard_nozzle_single.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using namespace wizard_ids;

// The step buttons skip kStep5 and kStep6, as this wizard has no head gap pages. kStep4 therefore
// means bidirectional here but horizontal gap on the two-head page, and kStep7, id 8, is captioned
// step 5. Go by the page as well as the id when handling them.
constexpr ui::ControlTemplate kControls[] = {
    ui::Control(kStepTitle, K::Static, "第1步 喷孔检查", "Step 1. Nozzle plot").At(0, 0, 1, 6),
    ui::Control(kHeadABox, K::CheckBox, "喷头A", "Nozzle A").At(1, 0),
    ui::Control(kHeadBBox, K::CheckBox, "喷头B", "Nozzle B").At(1, 1),
    ui::Control(kText1314, K::Static,
                "C-青,M-红,Y-黄,K-黑; 色块与字符要一一对应\r\n否则退出校准,先设置<颜色序列>",
                "Please config the chars(CMYK) and the bar's color first!Exit and entry the<Color "
                "settings> when they are unmatch.")
        .At(2, 0, 1, 6),
    ui::Control(kPicture + 138, K::Picture)
        .WithImage("calib_138")
        .Named("Nozzle plot with gaps")
        .At(3, 0, 1, 2),
    ui::Control(kText1315, K::Static, "打印效果如左图\r\n请先<自动清洗>喷头，然后继续打印测试",
                "You should entry the <Auto clean> first when the printed as the left photo, and "
                "<Print> again.")
        .At(3, 2, 1, 4),
    ui::Control(kPicture + 137, K::Picture)
        .WithImage("calib_137")
        .Named("Complete nozzle plot")
        .At(4, 0, 1, 2),
    ui::Control(kText1316, K::Static, "打印效果如左图\r\n点击<下一步>.",
                "Go ahead when you printed as the left photo!")
        .At(4, 2, 1, 4),
    ui::Control(kStep2, K::Button, "2.喷头垂直", "2.Verticality").At(5, 0),
    ui::Control(kStep3, K::Button, "3.纵轴", "3.Vertical axis").At(5, 1),
    ui::Control(kStep4, K::Button, "4.双向", "4.Bidirectional").At(5, 2),
    ui::Control(kStep7, K::Button, "5.综合", "5.Comprehensive").At(5, 3),
    ui::Control(kPrintingStatus, K::Static).Named("Print status").At(6, 0, 1, 2),
    ui::Control(kPrint, K::Button, "打印测试(&P)", "Print").At(6, 2),
    ui::Control(kBack, K::Button, "前一步", "Backward").At(6, 4),
    ui::Control(kNext, K::Button, "下一步", "Forward").Styled(ui::kDefaultButton).At(6, 5),
};

}  // namespace

// Binds the table to dialog 135.
const ui::DialogTemplate kWizardNozzleSingleDialog{
    135, "单喷头校准向导", "Single nozzle machine's calibration guid", kControls};

}  // namespace velmora
