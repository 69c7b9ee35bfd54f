// Dialog 131, the calibration dialog: the wizard's calibration values edited directly, with
// minus and plus buttons, and a row of test-print buttons.
#pragma once

#include "ui/dialog_template.h"

namespace velmora {

namespace calibration_dialog_ids {

// Section check boxes.
constexpr int kBidirSection = 1156;     // "3. 水平"
constexpr int kVerticalSection = 1157;  // "4. 垂直"
constexpr int kGapHorizSection = 1160;  // "5. 双喷头水平"
constexpr int kGapVertSection = 1161;   // "6. 双喷头垂直"

// Lists.
constexpr int kPassList = 1145;
constexpr int kResolutionList = 1148;
constexpr int kThirdList = 1149;  // hidden

// Fields and their minus / plus buttons.
constexpr int kBidirField = 1086, kBidirMinus = 1184, kBidirPlus = 1185;
constexpr int kStepField = 1085, kStepMinus = 1162, kStepPlus = 1163;
constexpr int kFineField = 1087, kFineMinus = 1164, kFinePlus = 1165;
constexpr int kGapHorizAB = 1069, kGapHorizABMinus = 1186, kGapHorizABPlus = 1187;
constexpr int kGapHorizAC = 1071, kGapHorizACMinus = 1190, kGapHorizACPlus = 1191;
constexpr int kGapHorizAD = 1074, kGapHorizADMinus = 1192, kGapHorizADPlus = 1193;
constexpr int kGapVertAB = 1096, kGapVertABMinus = 1188, kGapVertABPlus = 1189;
constexpr int kGapVertAC = 1097, kGapVertACMinus = 1194, kGapVertACPlus = 1195;
constexpr int kGapVertAD = 1098, kGapVertADMinus = 1196, kGapVertADPlus = 1197;

// Test-print buttons.
constexpr int kNozzleLines = 11;      // code 16
constexpr int kNozzleDots = 12;       // code 17
constexpr int kVerticalLines = 1107;  // code 6
constexpr int kBidirPrint = 1055;     // code 10
constexpr int kAxisPrint = 1072;      // code 12
constexpr int kCheckPrint = 1146;     // code 7
constexpr int kTestPrint1 = 1073;     // code 1
constexpr int kTestPrint9 = 1070;     // code 9

// Head boxes; C and D are hidden.
constexpr int kHeadABox = 1212;
constexpr int kHeadBBox = 1213;
constexpr int kHeadCBox = 1214;
constexpr int kHeadDBox = 1215;

// Texts and buttons.
constexpr int kNozzleStatusTitle = 1223;
constexpr int kNozzleSetupTitle = 1224;
constexpr int kSave = 1040;
constexpr int kBack = 1219;

// Layout-only controls: the printing status and the labels of fields (kLabel + field id).
constexpr int kPrintingStatus = 20000;
constexpr int kLabel = 20000;

}  // namespace calibration_dialog_ids

extern const ui::DialogTemplate kCalibrationDialog;

}  // namespace velmora
