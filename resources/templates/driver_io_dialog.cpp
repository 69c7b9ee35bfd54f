/*
 * Lays out ten functions as pairs of check box and output list, in two blocks of five, below a
 * switch that spans all four columns. Box and List take the same index and row formula, so a pair
 * stays side by side.
 */
#include "resources/templates/driver_io_dialog.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using ui::Control;
using namespace driver_io_ids;

// Function k sits in column pair k / 5, row 1 + k % 5.
constexpr ui::ControlTemplate Box(int k, const char* caption) {
  // Function 7, "Wipe", gets row 1 + 2 = 3 and column 2, with its list in column 3.
  return Control(kFunctionBox[k], K::CheckBox, caption).At(1 + k % 5, (k / 5) * 2);
}
constexpr ui::ControlTemplate List(int k, const char* name) {
  return Control(kOutputList[k], K::DropDown).At(1 + k % 5, (k / 5) * 2 + 1).Named(name).Width(14);
}

// The index picks the ids while the caption is typed here, so the calls must follow the parameter
// order of the id arrays. Functions fill rows 1 to 5, leaving row 6 for the buttons.
constexpr ui::ControlTemplate kControls[] = {
    Control(kPowerDetectDisable, K::CheckBox, "Power detect DISABLE").At(0, 0, 1, 4),
    Box(0, "HeatOut"),
    List(0, "HeatOut output"),
    Box(1, "HeatIn"),
    List(1, "HeatIn output"),
    Box(2, "Ink A"),
    List(2, "Ink A output"),
    Box(3, "Ink B"),
    List(3, "Ink B output"),
    Box(4, "FanIn"),
    List(4, "FanIn output"),
    Box(5, "FanOut"),
    List(5, "FanOut output"),
    Box(6, "FanHeat"),
    List(6, "FanHeat output"),
    Box(7, "Wipe"),
    List(7, "Wipe output"),
    Box(8, "Wind"),
    List(8, "Wind output"),
    Box(9, "UnWind"),
    List(9, "UnWind output"),
    Control(kSave, K::Button, "保存", "Save").At(6, 1),
    Control(kBack, K::Button, "返回", "Back").At(6, 3),
};

}  // namespace

const ui::DialogTemplate kDriverIoDialog{kTemplate, "Driver IO", nullptr, kControls};

}  // namespace velmora
