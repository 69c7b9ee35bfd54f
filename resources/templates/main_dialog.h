// The main window (dialog 129): the operator picks the RIP and the print file, sets copies or a
// length and a few printer parameters, starts, pauses and stops a job, and opens the parameter
// table, set-up and calibration windows. The ids below are the controls of the template.
#pragma once

#include "ui/dialog_template.h"

namespace velmora {

extern const ui::DialogTemplate kMainDialog;

namespace main_dialog {

inline constexpr int kTemplateId = 129;

// RIP and file.
inline constexpr int kRipLabel = 1230;
inline constexpr int kRipParvex = 1239;
inline constexpr int kRipPhotoPrint = 1240;
inline constexpr int kRipAicolor = 1241;
inline constexpr int kRipWasatch = 1242;
inline constexpr int kFileLabel = 1305;
inline constexpr int kPath = 1232;
inline constexpr int kChooseFile = 1233;
inline constexpr int kPreview = 1500;  // picture of the chosen file's planes

// Vent holes.
inline constexpr int kVentHole = 1405;
inline constexpr int kVentAreaLabel = 1406;
inline constexpr int kVentArea = 1334;
inline constexpr int kVentWidthLabel = 1407;
inline constexpr int kVentWidth = 1335;
inline constexpr int kVentLengthLabel = 1408;
inline constexpr int kVentLength = 1336;
inline constexpr int kVentShrinkLabel = 1410;
inline constexpr int kVentShrink = 1337;
inline constexpr int kTranslationText = 1409;

// The "Setting" group.
inline constexpr int kSettingGroup = 1231;
inline constexpr int kByCopies = 1238;
inline constexpr int kCopies = 1235;
inline constexpr int kByLength = 1237;
inline constexpr int kLength = 1234;
inline constexpr int kNoMargin = 1228;
inline constexpr int kStartPositionCheck = 1243;
inline constexpr int kStartPosition = 1236;
inline constexpr int kWhiteRateCheck = 1245;
inline constexpr int kWhiteRate = 1244;
inline constexpr int kBarWidthCheck = 1256;
inline constexpr int kBarWidth = 1257;
inline constexpr int kBarMarginCheck = 1258;
inline constexpr int kBarMargin = 1259;
inline constexpr int kSpitCheck = 1260;
inline constexpr int kSpit = 1261;
inline constexpr int kLeftToRight = 1345;
inline constexpr int kSave = 1040;

// Job control.
inline constexpr int kProgressText = 1227;
inline constexpr int kProgressBar = 1501;
inline constexpr int kPrint = 1220;
inline constexpr int kPause = 1221;
inline constexpr int kStop = 1223;

// Other windows.
inline constexpr int kDataImport = 1079;
inline constexpr int kDataExport = 1080;
inline constexpr int kEngineer = 1081;
inline constexpr int kCalibrator = 13;
inline constexpr int kDriverSetup = 1076;
inline constexpr int kSeriesColor = 1082;
inline constexpr int kCalibration = 1083;  // never shown
inline constexpr int kMask = 1084;         // never shown

// Never shown.
inline constexpr int kXCheck = 1248;
inline constexpr int kX = 1249;
inline constexpr int kYCheck = 1252;
inline constexpr int kY = 1250;
inline constexpr int kInkLabel = 1306;
inline constexpr int kInk = 1297;
inline constexpr int kPaperLabel = 1307;
inline constexpr int kPaper = 1298;

// The one-second timer of the progress texts.
inline constexpr int kProgressTimer = 11;
inline constexpr unsigned kProgressTimerMs = 1000;

}  // namespace main_dialog

}  // namespace velmora
