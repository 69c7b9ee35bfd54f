// Control ids of the calibration wizard's pages (dialogs 135, 153, 139, 144, 143, 145, 146, 157,
// 154), shared by their templates and their logic.
//
// The numbered controls keep their resource numbers; an id means the same on every page that
// has it, except 1073/1074 (head boxes, or the direction radios of page 145) and 1277/1278
// (see the page). Controls that only lay a page out (pictures, their labels, spin arrows, the
// printing status) take ids from 20000 up.
#pragma once

namespace velmora::wizard_ids {

// Buttons.
constexpr int kPrint = 2;
constexpr int kNext = 1258;  // "下一步"; "结束" (End) on page 154
constexpr int kBack = 1262;  // "前一步"; "重新校准" (Restart) on page 154
constexpr int kSave = 1285;
// Step buttons of the first pages: button n opens step n - 1.
constexpr int kStep2 = 3;
constexpr int kStep3 = 4;
constexpr int kStep4 = 5;
constexpr int kStep5 = 6;
constexpr int kStep6 = 7;
constexpr int kStep7 = 8;  // also "5.综合" on page 135

// Check boxes and radios.
constexpr int kHeadABox = 1073;     // "喷头A"; the radio "L->R" on page 145
constexpr int kHeadBBox = 1074;     // "喷头B"; the radio "R->L" on page 145
constexpr int kRightToLeft = 1284;  // page 139

// Lists.
constexpr int kPassList = 1280;
constexpr int kResolutionList = 1282;

// Fields.
constexpr int kStepField = 1331;    // page 144
constexpr int kFineField = 1277;    // page 144
constexpr int kGapForward = 1277;   // page 145, L->R
constexpr int kGapReverse = 1278;   // page 145, R->L
constexpr int kGapVertical = 1278;  // page 146
constexpr int kBidirValue = 1257;   // pages 143, 157
constexpr int kBidirFine = 1339;    // pages 143, 157

// Texts.
constexpr int kStepTitle = 1259;
constexpr int kValueLabel = 1320;
constexpr int kFineLabel = 1321;
constexpr int kResolutionLabel = 1322;
constexpr int kHelp = 1346;
constexpr int kText1264 = 1264;
constexpr int kText1314 = 1314;
constexpr int kText1315 = 1315;
constexpr int kText1316 = 1316;
constexpr int kText1317 = 1317;
constexpr int kText1318 = 1318;
constexpr int kText1319 = 1319;

// Layout-only controls.
constexpr int kPrintingStatus = 20000;
// The picture of bitmap n has id kPicture + n and shows the image "calib_<n>"; its label, where
// the page numbers its figures, has id kPictureLabel + n.
constexpr int kPicture = 20000;
constexpr int kPictureLabel = 22000;
// The spin arrows of field n have id kSpin + n.
constexpr int kSpin = 23000;
// The label of the bidirectional fine field.
constexpr int kBidirFineLabel = 25339;

}  // namespace velmora::wizard_ids
