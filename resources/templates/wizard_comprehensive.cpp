/*
 * Describes the wizard's closing page, where the operator prints a combined test and compares it
 * with one reference picture. It has no value field and no Save button, since a bad result is
 * answered by calibrating again.
 */
#include "resources/templates/wizard_comprehensive.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using namespace wizard_ids;

// kBack and kNext keep their shared ids but are captioned Restart and End here, so logic that
// handles those ids must know which page is showing. Both the resolution and the pass list are
// offered.
constexpr ui::ControlTemplate kControls[] = {
    ui::Control(kStepTitle, K::Static, "综合测试", "Comprehensive print").At(0, 0, 1, 6),
    ui::Control(kResolutionLabel, K::Static, "分辨率:", "Resolution:").At(1, 0),
    ui::Control(kResolutionList, K::DropDown).Named("Resolution").Width(8).At(1, 1, 1, 2),
    ui::Control(kPassList, K::DropDown).Named("Pass").Width(8).At(1, 3, 1, 2),
    ui::Control(kPicture + 158, K::Picture)
        .WithImage("calib_158")
        .Named("Comprehensive print, calibrated")
        .At(2, 0, 1, 6),
    ui::Control(kText1264, K::Static,
                "水平垂直线条重合，背景色块均匀细腻,则校准完成,否则需要重新校准",
                "It is OK when the Horizontal lines and the Vertical lines had merged, just like "
                "the above photo!")
        .At(3, 0, 1, 6),
    ui::Control(kPrintingStatus, K::Static).Named("Print status").At(4, 0, 1, 2),
    ui::Control(kPrint, K::Button, "打印测试(&P)", "Print").At(4, 2),
    ui::Control(kBack, K::Button, "重新校准", "Restart").At(4, 4),
    ui::Control(kNext, K::Button, "结束", "End").Styled(ui::kDefaultButton).At(4, 5),
};

}  // namespace

// Carries the one-head title in both languages.
const ui::DialogTemplate kWizardComprehensiveDialog{
    154, "单喷头校准向导", "Single nozzle machine's calibration guid", kControls};

}  // namespace velmora
