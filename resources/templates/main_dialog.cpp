/*
 * Describes the main window as constant data: an array of control templates, and one dialog
 * template that ties the array to id 129 and a title. Each entry starts from an id, a kind and up
 * to two captions, Chinese first when there are two, and chained calls then add position, owner,
 * image, accessible name and initial style. Nothing here reacts to input. Code that handles the
 * window reaches a control by its id, so the ids in the header are the contract between layout and
 * logic.
 */
#include "resources/templates/main_dialog.h"

namespace velmora {

namespace {

using ui::Control;
using K = ui::ControlKind;
using namespace main_dialog;

// Top-level grid, five columns:
//   RIP radios / file and its "..." / vent holes and their four values / the "Setting" group
//   beside the file preview / Print, Pause, Stop with the progress text and bar / the buttons of
//   the other windows. Controls that are never shown come last.
constexpr int kGroupRow = 5;
// The job controls need two rows from here: the buttons and progress text sit on row 6, and the
// progress bar takes kJobRow + 1, which is row 7, under the text in columns 3 and 4.
constexpr int kJobRow = 6;
// Must stay at least two above kJobRow, because row 7 belongs to the progress bar. The buttons
// fill rows 8 and 9, and the hidden X and Y fields start at a literal row 10, so raising this
// value also means moving rows 10 to 12.
constexpr int kButtonRow = 8;

// At takes row, column, row span and column span: the path edit at (1, 1, 1, 3) covers columns 1
// to 3 and leaves column 4 to its "..." button. After In(kSettingGroup) the cells count from the
// group's own corner, so (0, 0) there does not collide with the RIP label. An edit has no caption,
// so Named repeats the text of its label or check box. Print, Pause and Stop start disabled and
// the progress controls start hidden, so other code has to enable or show them as a job allows.
constexpr ui::ControlTemplate kControls[] = {
    Control(kRipLabel, K::Static, "RIP软件:", "Rip:").At(0, 0),
    Control(kRipParvex, K::Radio, "Parvex", "Parvex").At(0, 1),
    Control(kRipPhotoPrint, K::Radio, "PhotoPrint").At(0, 2),
    Control(kRipAicolor, K::Radio, "AICOLOR").At(0, 3),
    Control(kRipWasatch, K::Radio, "Wasatch").At(0, 4),

    Control(kFileLabel, K::Static, "目标文件:", "File:").At(1, 0),
    Control(kPath, K::Edit).At(1, 1, 1, 3).Named("File:").Width(36),
    Control(kChooseFile, K::Button, "...").At(1, 4).Named("Choose the print file"),

    Control(kVentHole, K::CheckBox, "透气孔").At(2, 0),
    Control(kTranslationText, K::Static, "转换比例").At(2, 1, 1, 4),
    Control(kVentAreaLabel, K::Static, "区域尺寸(0.1mm):").At(3, 0),
    Control(kVentArea, K::Edit).At(3, 1).Named("区域尺寸(0.1mm):").Width(6),
    Control(kVentWidthLabel, K::Static, "线条宽(0.1mm):").At(3, 2),
    Control(kVentWidth, K::Edit).At(3, 3).Named("线条宽(0.1mm):").Width(6),
    Control(kVentLengthLabel, K::Static, "线条长(0.1mm):").At(4, 0),
    Control(kVentLength, K::Edit).At(4, 1).Named("线条长(0.1mm):").Width(6),
    Control(kVentShrinkLabel, K::Static, "缩边(0.01mm):").At(4, 2),
    Control(kVentShrink, K::Edit).At(4, 3).Named("缩边(0.01mm):").Width(6),

    Control(kSettingGroup, K::Group, "输出控制", "Setting").At(kGroupRow, 0, 1, 4),
    Control(kByCopies, K::CheckBox, "份数:", "Copys").In(kSettingGroup).At(0, 0),
    Control(kCopies, K::Edit).In(kSettingGroup).At(0, 1).Named("Copys").Width(7),
    Control(kNoMargin, K::CheckBox, "无缝拼接", "No margin").In(kSettingGroup).At(0, 2, 1, 2),
    Control(kByLength, K::CheckBox, "长度(mm):", "High(mm):").In(kSettingGroup).At(1, 0),
    Control(kLength, K::Edit).In(kSettingGroup).At(1, 1).Named("High(mm):").Width(7),
    Control(kStartPositionCheck, K::CheckBox, "打印起始位:", "Start Postion(mm):")
        .In(kSettingGroup)
        .At(2, 0),
    Control(kStartPosition, K::Edit)
        .In(kSettingGroup)
        .At(2, 1)
        .Named("Start Postion(mm):")
        .Width(6),
    Control(kLeftToRight, K::CheckBox, "L_TO_R").In(kSettingGroup).At(2, 2, 1, 2),
    Control(kWhiteRateCheck, K::CheckBox, "白墨比例:", "White rate(%):").In(kSettingGroup).At(3, 0),
    Control(kWhiteRate, K::Edit).In(kSettingGroup).At(3, 1).Named("White rate(%):").Width(6),
    Control(kSpitCheck, K::CheckBox, "闪喷", "Spit:").In(kSettingGroup).At(3, 2),
    Control(kSpit, K::Edit).In(kSettingGroup).At(3, 3).Named("Spit:").Width(6),
    Control(kBarWidthCheck, K::CheckBox, "色条(mm):", "Bar width(mm):").In(kSettingGroup).At(4, 0),
    Control(kBarWidth, K::Edit).In(kSettingGroup).At(4, 1).Named("Bar width(mm):").Width(6),
    Control(kBarMarginCheck, K::CheckBox, "边距(mm):", "Bar margin(mm):")
        .In(kSettingGroup)
        .At(4, 2),
    Control(kBarMargin, K::Edit).In(kSettingGroup).At(4, 3).Named("Bar margin(mm):").Width(6),
    Control(kSave, K::Button, "保存", "Save").In(kSettingGroup).At(5, 3),
    Control(kPreview, K::Picture).At(kGroupRow, 4).Named("Preview of the print file"),

    Control(kPrint, K::Button)
        .At(kJobRow, 0)
        .WithImage("print")
        .Named("Print")
        .Styled(ui::kDisabled),
    Control(kPause, K::PushCheck)
        .At(kJobRow, 1)
        .WithImage("pause")
        .Named("Pause")
        .Styled(ui::kDisabled),
    Control(kStop, K::Button, "Stop")
        .At(kJobRow, 2)
        .WithImage("stop")
        .Named("Stop")
        .Styled(ui::kDisabled),
    Control(kProgressText, K::Edit)
        .At(kJobRow, 3, 1, 2)
        .Named("Job progress")
        .Styled(ui::kReadOnly | ui::kMultiLine | ui::kCentred | ui::kHidden),
    Control(kProgressBar, K::Progress)
        .At(kJobRow + 1, 3, 1, 2)
        .Named("Job progress bar")
        .Styled(ui::kHidden),

    Control(kDataImport, K::Button, "参数导入", "Data import").At(kButtonRow, 0),
    Control(kDataExport, K::Button, "参数导出", "Data export").At(kButtonRow, 1),
    Control(kEngineer, K::Button, "参数设置", "Engineer").At(kButtonRow, 2),
    Control(kCalibrator, K::Button, "校准向导", "Calibrator").At(kButtonRow, 3),
    Control(kDriverSetup, K::Button, "端口设置", "Driver Setup").At(kButtonRow + 1, 0),
    Control(kSeriesColor, K::Button, "颜色序列", "Series Color").At(kButtonRow + 1, 1),
    Control(kCalibration, K::Button, "校准系统", "Calibration")
        .At(kButtonRow + 1, 2)
        .Styled(ui::kHidden),
    Control(kMask, K::Button, "羽化", "Mask").At(kButtonRow + 1, 3).Styled(ui::kHidden),

    Control(kXCheck, K::CheckBox, "X(mm):").At(10, 0).Styled(ui::kHidden),
    Control(kX, K::Edit).At(10, 1).Named("X(mm):").Styled(ui::kHidden),
    Control(kYCheck, K::CheckBox, "Y(mm):").At(10, 2).Styled(ui::kHidden),
    Control(kY, K::Edit).At(10, 3).Named("Y(mm):").Styled(ui::kHidden),
    Control(kInkLabel, K::Static, "墨水类型:", "Ink:").At(11, 0).Styled(ui::kHidden),
    Control(kInk, K::DropDown).At(11, 1, 1, 3).Named("Ink:").Styled(ui::kHidden),
    Control(kPaperLabel, K::Static, "纸张类型:", "Paper type:").At(12, 0).Styled(ui::kHidden),
    Control(kPaper, K::DropDown).At(12, 1, 1, 3).Named("Paper type:").Styled(ui::kHidden),
};

}  // namespace

// The header's extern declaration gives this constant external linkage; without that include a
// namespace-scope const would be private to this file. The window has a single title, so the
// second title slot is nullptr.
const ui::DialogTemplate kMainDialog{kTemplateId, "Velmora Tool 3200", nullptr, kControls};

}  // namespace velmora
