/*
 * Describes the two-head wizard's horizontal gap page. The gap has one value for each print
 * direction, so the page pairs two direction radios with two edits, and three figures show head B
 * ahead, behind and merged. Help and print status have no caption here and depend on other code
 * for their text.
 */
#include "resources/templates/wizard_head_gap_horizontal.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using namespace wizard_ids;

// The radios reuse the head box ids 1073 and 1074, so on this page those ids mean a direction and
// not a head. The edits are 1277 and 1278, which gives their arrows 24277 and 24278. The three
// figures span two columns each and so fill the six-column grid.
constexpr ui::ControlTemplate kControls[] = {
    ui::Control(kStepTitle, K::Static, "第4步 双喷头-水平距离", "Step 4. Nozzles's horiz gap")
        .At(0, 0, 1, 6),
    ui::Control(kResolutionLabel, K::Static, "分辨率:", "Resolution:").At(1, 0),
    ui::Control(kResolutionList, K::DropDown).Named("Resolution").Width(8).At(1, 1, 1, 2),
    // The direction of the print; the two radios form one group.
    ui::Control(kHeadABox, K::Radio, "L->R").At(1, 3),
    ui::Control(kHeadBBox, K::Radio, "R->L").At(1, 4),
    ui::Control(kValueLabel, K::Static, "校准值:", "Value:").At(2, 0),
    ui::Control(kGapForward, K::Edit).Named("L->R value").Width(5).At(2, 1),
    ui::Control(kSpin + kGapForward, K::Spin).Buddy(kGapForward).Named("L->R steps").At(2, 2),
    ui::Control(kGapReverse, K::Edit).Named("R->L value").Width(5).At(2, 3),
    ui::Control(kSpin + kGapReverse, K::Spin).Buddy(kGapReverse).Named("R->L steps").At(2, 4),
    ui::Control(kPicture + 155, K::Picture)
        .WithImage("calib_155")
        .Named("Head B lines ahead of head A")
        .At(3, 0, 1, 2),
    ui::Control(kPicture + 156, K::Picture)
        .WithImage("calib_156")
        .Named("Head B lines behind head A")
        .At(3, 2, 1, 2),
    ui::Control(kPicture + 149, K::Picture)
        .WithImage("calib_149")
        .Named("Lines of both heads merged")
        .At(3, 4, 1, 2),
    ui::Control(kHelp, K::Static).Named("Help").At(4, 0, 1, 6),
    ui::Control(kPrintingStatus, K::Static).Named("Print status").At(5, 0, 1, 2),
    ui::Control(kPrint, K::Button, "打印测试(&P)", "Print").At(5, 2),
    ui::Control(kSave, K::Button, "保存", "Save").At(5, 3),
    ui::Control(kBack, K::Button, "前一步", "Backward").At(5, 4),
    ui::Control(kNext, K::Button, "下一步", "Forward").Styled(ui::kDefaultButton).At(5, 5),
};

}  // namespace

// Uses the two-head title, unlike the one-head pages.
const ui::DialogTemplate kWizardHeadGapHorizontalDialog{
    145, "双喷头校准向导", "Double nozzles machine's calibration guid", kControls};

}  // namespace velmora
