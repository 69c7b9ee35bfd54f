// The machine set-up form (template 173): cleaning and suction, spitting, heads, secondary ink
// supply, wiper motor, maintenance station, printing, media and panel options.
#pragma once

#include "ui/dialog_template.h"

namespace velmora {

namespace machine_setup_ids {
constexpr int kTemplate = 173;
constexpr int kBootCleaning = 1033;
constexpr int kSpitInCap = 1350;
constexpr int kSuctionStandard = 1257;  // hidden
constexpr int kSuctionEnhance = 1258;   // hidden
constexpr int kSuctionTimes = 1259;     // hidden
constexpr int kSuctionTime = 1260;
constexpr int kCapHeight = 1261;
constexpr int kHeadCount = 1365;
constexpr int kHeadType = 1366;
constexpr int kHeadBoxA = 1367;  // kHeadBoxA + i: head A, B, C, D
constexpr int kWhiteInkFirst = 1278;
constexpr int kWhiteInkLast = 1287;
constexpr int kWaveform = 1347;
constexpr int kSave = 1403;
constexpr int kCancel = 1404;
// Group boxes of this form that carry no setting of their own.
constexpr int kPrintingGroup = 1910;
constexpr int kMediaGroup = 1911;
constexpr int kPanelGroup = 1912;
}  // namespace machine_setup_ids

extern const ui::DialogTemplate kMachineSetupDialog;

}  // namespace velmora
