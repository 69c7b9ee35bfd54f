// The assignment of the main board's switched outputs to the machine's functions (template 120).
#pragma once

#include "ui/dialog_template.h"

namespace velmora {

namespace driver_io_ids {
constexpr int kTemplate = 120;
constexpr int kFunctionCount = 10;
// Function k's check box and output list, in parameter order.
constexpr int kFunctionBox[kFunctionCount] = {1002, 1006, 1008, 1010, 1012,
                                              1014, 1024, 1028, 1016, 1018};
constexpr int kOutputList[kFunctionCount] = {1004, 1007, 1009, 1011, 1013,
                                             1015, 1025, 1029, 1017, 1019};
constexpr int kPowerDetectDisable = 1286;  // the mode switch
constexpr int kBack = 1219;
constexpr int kSave = 1040;
}  // namespace driver_io_ids

extern const ui::DialogTemplate kDriverIoDialog;

}  // namespace velmora
