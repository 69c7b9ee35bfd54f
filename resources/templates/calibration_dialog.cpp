/*
 * Describes the calibration dialog as a compile-time table of controls placed on one grid by row
 * and column, with optional row and column spans. Sections 1 to 6 stack downwards: rows 0, 1, 2, 3
 * to 4, 5 to 7 and 8 to 10, with the status text, Save and Back on row 11. A value line keeps a
 * fixed pattern of caption or list, field, minus and plus in columns 2 to 5, leaving column 6 for
 * print buttons. Controls for heads C and D, and for the AC and AD gaps, hold their places in the
 * grid but are hidden.
 */
#include "resources/templates/calibration_dialog.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using namespace calibration_dialog_ids;

// Columns: 0-1 section, 2 list or label, 3 field, 4 minus, 5 plus, 6 test print.
constexpr ui::ControlTemplate kControls[] = {
    ui::Control(kNozzleStatusTitle, K::Static, "1. 喷嘴状态", "1. Nozzle status").At(0, 0, 1, 2),
    ui::Control(kNozzleLines, K::Button, "线条", "Nozzle Lines").At(0, 2),
    ui::Control(kNozzleDots, K::Button, "色块", "Nozzle Dots").At(0, 3),

    ui::Control(kNozzleSetupTitle, K::Static, "2. 喷头安装", "2. Nozzle setup").At(1, 0, 1, 2),
    ui::Control(kHeadABox, K::CheckBox, "喷头A", "Nozzle A").At(1, 2),
    ui::Control(kHeadBBox, K::CheckBox, "喷头B", "Nozzle B").At(1, 3),
    ui::Control(kHeadCBox, K::CheckBox, "喷头C", "Nozzle C").Styled(ui::kHidden).At(1, 4),
    ui::Control(kHeadDBox, K::CheckBox, "喷头D", "Nozzle D").Styled(ui::kHidden).At(1, 5),
    ui::Control(kVerticalLines, K::Button, "垂直线打印", "Print ")
        .Named("Vertical lines print")
        .At(1, 6),

    ui::Control(kBidirSection, K::CheckBox, "3. 水平", "3. Bidirectional").At(2, 0, 1, 2),
    ui::Control(kResolutionList, K::DropDown).Named("Resolution").Width(8).At(2, 2),
    ui::Control(kBidirField, K::Edit).Named("Bidirectional value").Width(6).At(2, 3),
    ui::Control(kBidirMinus, K::Button, "-").Named("Bidirectional minus").At(2, 4),
    ui::Control(kBidirPlus, K::Button, "+").Named("Bidirectional plus").At(2, 5),
    ui::Control(kBidirPrint, K::Button, "双向打印", "Print").Named("Bidirectional print").At(2, 6),

    ui::Control(kVerticalSection, K::CheckBox, "4. 垂直", "4. Vertical").At(3, 0, 1, 2),
    ui::Control(kPassList, K::DropDown).Named("Pass").Width(8).At(3, 2),
    ui::Control(kStepField, K::Edit).Named("Step value").Width(6).At(3, 3),
    ui::Control(kStepMinus, K::Button, "-").Named("Step minus").At(3, 4),
    ui::Control(kStepPlus, K::Button, "+").Named("Step plus").At(3, 5),
    ui::Control(kCheckPrint, K::Button, "检查", "Check").At(3, 6),
    ui::Control(kLabel + kFineField, K::Static, "微调:", "Mini:").At(4, 2),
    ui::Control(kFineField, K::Edit).Named("Mini").Width(6).At(4, 3),
    ui::Control(kFineMinus, K::Button, "-").Named("Mini minus").At(4, 4),
    ui::Control(kFinePlus, K::Button, "+").Named("Mini plus").At(4, 5),

    ui::Control(kGapHorizSection, K::CheckBox, "5. 双喷头水平", "5. AB's Horizontal")
        .At(5, 0, 1, 2),
    ui::Control(kLabel + kGapHorizAB, K::Static, "AB:").At(5, 2),
    ui::Control(kGapHorizAB, K::Edit).Named("AB horizontal").Width(6).At(5, 3),
    ui::Control(kGapHorizABMinus, K::Button, "-").Named("AB horizontal minus").At(5, 4),
    ui::Control(kGapHorizABPlus, K::Button, "+").Named("AB horizontal plus").At(5, 5),
    ui::Control(kAxisPrint, K::Button, "轴距测量", "Print").Named("Axis distance print").At(5, 6),
    ui::Control(kLabel + kGapHorizAC, K::Static, "AC:").Styled(ui::kHidden).At(6, 2),
    ui::Control(kGapHorizAC, K::Edit).Named("AC horizontal").Width(6).Styled(ui::kHidden).At(6, 3),
    ui::Control(kGapHorizACMinus, K::Button, "-")
        .Named("AC horizontal minus")
        .Styled(ui::kHidden)
        .At(6, 4),
    ui::Control(kGapHorizACPlus, K::Button, "+")
        .Named("AC horizontal plus")
        .Styled(ui::kHidden)
        .At(6, 5),
    ui::Control(kTestPrint1, K::Button, "打印测试", "Print ")
        .Named("Horizontal test print")
        .At(6, 6),
    ui::Control(kLabel + kGapHorizAD, K::Static, "AD:").Styled(ui::kHidden).At(7, 2),
    ui::Control(kGapHorizAD, K::Edit).Named("AD horizontal").Width(6).Styled(ui::kHidden).At(7, 3),
    ui::Control(kGapHorizADMinus, K::Button, "-")
        .Named("AD horizontal minus")
        .Styled(ui::kHidden)
        .At(7, 4),
    ui::Control(kGapHorizADPlus, K::Button, "+")
        .Named("AD horizontal plus")
        .Styled(ui::kHidden)
        .At(7, 5),
    ui::Control(kThirdList, K::DropDown).Named("Head list").Styled(ui::kHidden).At(7, 0, 1, 2),

    ui::Control(kGapVertSection, K::CheckBox, "6. 双喷头垂直", "6. AB's Vertical").At(8, 0, 1, 2),
    ui::Control(kLabel + kGapVertAB, K::Static, "AB:").At(8, 2),
    ui::Control(kGapVertAB, K::Edit).Named("AB vertical").Width(6).At(8, 3),
    ui::Control(kGapVertABMinus, K::Button, "-").Named("AB vertical minus").At(8, 4),
    ui::Control(kGapVertABPlus, K::Button, "+").Named("AB vertical plus").At(8, 5),
    ui::Control(kTestPrint9, K::Button, "打印测试", "Print ").Named("Vertical test print").At(8, 6),
    ui::Control(kLabel + kGapVertAC, K::Static, "AC:").Styled(ui::kHidden).At(9, 2),
    ui::Control(kGapVertAC, K::Edit).Named("AC vertical").Width(6).Styled(ui::kHidden).At(9, 3),
    ui::Control(kGapVertACMinus, K::Button, "-")
        .Named("AC vertical minus")
        .Styled(ui::kHidden)
        .At(9, 4),
    ui::Control(kGapVertACPlus, K::Button, "+")
        .Named("AC vertical plus")
        .Styled(ui::kHidden)
        .At(9, 5),
    ui::Control(kLabel + kGapVertAD, K::Static, "AD:").Styled(ui::kHidden).At(10, 2),
    ui::Control(kGapVertAD, K::Edit).Named("AD vertical").Width(6).Styled(ui::kHidden).At(10, 3),
    ui::Control(kGapVertADMinus, K::Button, "-")
        .Named("AD vertical minus")
        .Styled(ui::kHidden)
        .At(10, 4),
    ui::Control(kGapVertADPlus, K::Button, "+")
        .Named("AD vertical plus")
        .Styled(ui::kHidden)
        .At(10, 5),

    ui::Control(kPrintingStatus, K::Static).Named("Print status").At(11, 0, 1, 3),
    ui::Control(kSave, K::Button, "保存", "Save").At(11, 5),
    ui::Control(kBack, K::Button, "返回", "Back").At(11, 6),
};

}  // namespace

// The header's extern declaration gives this const object external linkage; without that include
// it would be local to this source file. The title has no second-language text, hence the null
// pointer. Ids in the table must stay distinct: a field's label takes 20000 plus the field's id,
// so field 1087 has label 21087, and the status text can use plain 20000 because no field has id
// 0. Fields, lists and the "-" and "+" buttons carry a separate name, since their captions are
// absent or repeated. A line added between sections shifts the row numbers of everything below it.
const ui::DialogTemplate kCalibrationDialog{131, "Calibration", nullptr, kControls};

}  // namespace velmora
