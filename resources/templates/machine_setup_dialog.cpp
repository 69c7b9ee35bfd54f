/*
 * Describes the machine setup form as a compile-time table with two levels of grid. Groups and the
 * bottom buttons are placed on the top grid, and the other controls name their group with In and
 * are placed by row and column inside it. Label, Number and Check build the usual lines, with the
 * caption in column 0 and the value in column 1, while controls that break this pattern are
 * written out in full. Texts are given in Chinese first and English second.
 */
#include "resources/templates/machine_setup_dialog.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using ui::Control;
using namespace machine_setup_ids;

// A label and its number box on one row of a group. Labels the form never addresses are numbered
// 1000 above their box.
constexpr ui::ControlTemplate Label(int id, int group, int row, const char* chinese,
                                    const char* english = nullptr) {
  // A label and its box are tied only by sharing group and row, so the two must be moved together.
  // The numbering has exceptions: box 1263 has label 2263, but box 1284 has label 1405. Without an
  // English text the null default is passed on, as for label 1058.
  return Control(id, K::Static, chinese, english).In(group).At(row, 0);
}
// An edit box has no caption of its own, so the name is what describes it. It usually repeats the
// English label; where the label has only Chinese text, an English name is still given, such as
// "Idle spit" for box 1286.
constexpr ui::ControlTemplate Number(int id, int group, int row, const char* name) {
  return Control(id, K::Edit).In(group).At(row, 1).Named(name).Width(7);
}
// The check box covers both columns of its line, so it cannot share a row with a number box. That
// is why box 1360 is written out in full: it takes column 0 alone and leaves column 1 of row 4 to
// number box 1265. The head boxes A to D are also written out, as they stand side by side in
// columns 0 to 3.
constexpr ui::ControlTemplate Check(int id, int group, int row, const char* chinese,
                                    const char* english = nullptr) {
  return Control(id, K::CheckBox, chinese, english).In(group).At(row, 0, 1, 2);
}

// Within a column each group starts where the one above ends: in column 0, row 0 plus span 6 gives
// 6, plus 4 gives 10, plus 4 gives 14. A changed span therefore moves the start rows below it.
// Visible groups end by row 13, the hidden group 1356 takes row 14 and the buttons row 15. The
// hidden flag is repeated on that group and its six children, so showing it means changing each of
// them. Head boxes B to D use the three ids after kHeadBoxA, which must stay free.
constexpr ui::ControlTemplate kControls[] = {
    // Four columns of groups; each group spans as many rows of the top grid as it has lines, plus
    // one for its frame, so that the columns come out about equally tall.
    // Column 0: cleaning, suction, spitting.
    Control(1348, K::Group, "清洗", "Clean").At(0, 0, 6),
    Check(kBootCleaning, 1348, 0, "开机清洗", "Boot cleaning"),
    Label(1405, 1348, 1, "泵间隔(0.01s):", "Pump interval (0.01s):"),
    Number(1284, 1348, 1, "Pump interval (0.01s):"),
    Label(2263, 1348, 2, "延时分离(0.1s):", "Delay separation (0.1s):"),
    Number(1263, 1348, 2, "Delay separation (0.1s):"),
    Label(2264, 1348, 3, "延时刮喷头(1s):", "Time-delay wipe (1s):"),
    Number(1264, 1348, 3, "Time-delay wipe (1s):"),
    Control(1360, K::CheckBox, "定面积(M^2):", "Area (M^2):").In(1348).At(4, 0),
    Number(1265, 1348, 4, "Area (M^2):"),

    Control(1349, K::Group, "吸墨", "Drink").At(6, 0, 4),
    Check(kSpitInCap, 1349, 0, "维护帽闪喷", "Spit In Cap"),
    Label(1354, 1349, 1, "时长:", "Time:"),
    Number(kSuctionTime, 1349, 1, "Time:"),
    Label(1355, 1349, 2, "维护帽高度:", "Cap High:"),
    Number(kCapHeight, 1349, 2, "Cap High:"),

    Control(1356, K::Group, "", "Drink less").Styled(ui::kHidden).Named("Drink less").At(14, 0),
    Label(1351, 1356, 0, "标准:", "Standard").Styled(ui::kHidden),
    Number(kSuctionStandard, 1356, 0, "Standard").Styled(ui::kHidden | ui::kDisabled),
    Label(1352, 1356, 1, "增强:", "Enhance").Styled(ui::kHidden),
    Number(kSuctionEnhance, 1356, 1, "Enhance").Styled(ui::kHidden | ui::kDisabled),
    Label(1353, 1356, 2, "次数:", "Times").Styled(ui::kHidden),
    Number(kSuctionTimes, 1356, 2, "Times").Styled(ui::kHidden | ui::kDisabled),

    Control(1364, K::Group, "闪喷", "Spit").At(10, 0, 4),
    Label(2266, 1364, 0, "清洗(次):", "Cleaning (times):"),
    Number(1266, 1364, 0, "Cleaning (times):"),
    Label(2267, 1364, 1, "打印(次):", "Printing (times):"),
    Number(1267, 1364, 1, "Printing (times):"),
    Label(2268, 1364, 2, "保湿(次):", "Spit hold (second):"),
    Number(1268, 1364, 2, "Spit hold (second):"),

    // Column 1: heads, secondary ink supply.
    Control(1373, K::Group, "喷头设置", "Nozzle set").At(0, 1, 5),
    Label(2365, 1373, 0, "喷头个数:", "Number of nozzle"),
    Control(kHeadCount, K::DropDown).In(1373).At(0, 1).Named("Number of nozzle").Width(7),
    Label(2366, 1373, 1, "喷头类型:", "Type of nozzle"),
    Control(kHeadType, K::DropDown).In(1373).At(1, 1).Named("Type of nozzle").Width(7),
    Label(2269, 1373, 2, "喷头宽(mm):", "Nozzle width:"),
    Number(1269, 1373, 2, "Nozzle width:"),
    Label(2270, 1373, 3, "喷头水平间距(mm):", "Horizontal nozzle spacing:"),
    Number(1270, 1373, 3, "Horizontal nozzle spacing:"),

    Control(1376, K::Group, "有效喷头", "Effective nozzle").At(5, 1, 2),
    Control(kHeadBoxA, K::CheckBox, "A").In(1376).At(0, 0),
    Control(kHeadBoxA + 1, K::CheckBox, "B").In(1376).At(0, 1),
    Control(kHeadBoxA + 2, K::CheckBox, "C").In(1376).At(0, 2),
    Control(kHeadBoxA + 3, K::CheckBox, "D").In(1376).At(0, 3),

    Control(1381, K::Group, "二级供墨", "Ink Box").At(7, 1, 6),
    Check(1377, 1381, 0, "启用:", "Enable"),
    Check(1378, 1381, 1, "小车板墨盒:", "Box in car"),
    Label(2271, 1381, 2, "速度(%):", "Pump work:"),
    Number(1271, 1381, 2, "Pump work:"),
    Label(2272, 1381, 3, "最大时长(N*5s):", "Pump delay:"),
    Number(1272, 1381, 3, "Pump delay:"),

    // Column 2: wiper motor, maintenance station, media. Column 3: printing, panel.
    Control(1382, K::Group, "刮喷头电机", "Wiper Motor").At(0, 2, 5),
    Check(1383, 1382, 0, "启用:", "Enable"),
    Check(1384, 1382, 1, "反向:", "reverse"),
    Label(2273, 1382, 2, "速度:", "Speed:"),
    Number(1273, 1382, 2, "Speed:"),
    Label(2274, 1382, 3, "移动距离(mm):", "Wiper length"),
    Number(1274, 1382, 3, "Wiper length"),

    Control(1390, K::Group, "维护站", "Cap").At(5, 2, 5),
    Label(2275, 1390, 0, "刮片深度:", "Wiper depth:"),
    Number(1275, 1390, 0, "Wiper depth:"),
    Label(2276, 1390, 1, "吸墨深度:", "Drink depth:"),
    Number(1276, 1390, 1, "Drink depth:"),
    Label(2277, 1390, 2, "最高点:", "Zenith:"),
    Number(1277, 1390, 2, "Zenith:"),
    Label(2278, 1390, 3, "压墨时长(秒):", "Duration of ink pressing:"),
    Number(kWhiteInkFirst, 1390, 3, "Duration of ink pressing:"),

    Control(kPrintingGroup, K::Group, "打印", "Printing").At(0, 3, 9),
    Label(2279, kPrintingGroup, 0, "烘干延时(秒):", "Drying delay (second):"),
    Number(1279, kPrintingGroup, 0, "Drying delay (second):"),
    Label(2280, kPrintingGroup, 1, "喷墨起点(mm):", "starting point (mm):"),
    Number(1280, kPrintingGroup, 1, "starting point (mm):"),
    Label(2281, kPrintingGroup, 2, "<喷嘴测试>(次数):", "<Nozzle test>(times):"),
    Number(1281, kPrintingGroup, 2, "<Nozzle test>(times):"),
    Label(1059, kPrintingGroup, 3, "闪喷延时:", "Spit delay:"),
    Number(1285, kPrintingGroup, 3, "Spit delay:"),
    Label(1058, kPrintingGroup, 4, "空闲闪喷:"),
    Number(1286, kPrintingGroup, 4, "Idle spit"),
    Label(1060, kPrintingGroup, 5, "供墨强度:"),
    Number(kWhiteInkLast, kPrintingGroup, 5, "Ink supply strength"),
    Check(1395, kPrintingGroup, 6, "L -> R:"),

    Control(kMediaGroup, K::Group, "收放纸", "Media").At(10, 2, 4),
    Label(2282, kMediaGroup, 0, "放纸延时(0.01s):", "Unwind delay:"),
    Number(1282, kMediaGroup, 0, "Unwind delay:"),
    Label(2283, kMediaGroup, 1, "收纸延时(0.01s):", "Wind delay:"),
    Number(1283, kMediaGroup, 1, "Wind delay:"),
    Label(1061, kMediaGroup, 2, "放纸力度:"),
    Number(1288, kMediaGroup, 2, "Unwind force"),
    Check(1400, kMediaGroup, 3, "双电机感应放纸", "Unwind motor2:"),

    Control(kPanelGroup, K::Group, "面板", "Panel").At(9, 3, 5),
    Check(1396, kPanelGroup, 0, "关闭<吸墨高度>菜单:", "Close the <ink absorption height> menu:"),
    Check(1399, kPanelGroup, 1, "面板功能键切换", "Panel function key switch:"),
    Check(1401, kPanelGroup, 2, "Y轴移动方向键切换", "K Y-Move change:"),
    Check(1402, kPanelGroup, 3, "作业延时回仓30s", "Operation delay return 30s:"),

    // Buttons.
    Control(kWaveform, K::Button, "波形加载").At(15, 0),
    Control(kSave, K::Button, "确定", "Save").Styled(ui::kDefaultButton).At(15, 2),
    Control(kCancel, K::Button, "取消", "Cancel").At(15, 3),
};

}  // namespace

// The title follows the same order as the controls, Chinese then English. Control ids are distinct
// only within one dialog: 1286 is a number box here but the power detect switch in the driver IO
// dialog, so an id has to be read together with its template. Many ids in the table are plain
// numbers without a constant, so renumbering one means searching for the number itself. Save
// carries the default-button style and Cancel does not.
const ui::DialogTemplate kMachineSetupDialog{kTemplate, "机器设置", "Machine setup", kControls};

}  // namespace velmora
