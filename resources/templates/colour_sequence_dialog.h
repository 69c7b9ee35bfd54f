// The ink of every nozzle row of heads A and B (template 130).
#pragma once

#include "ui/dialog_template.h"

namespace velmora {

namespace colour_sequence_ids {
constexpr int kTemplate = 130;
constexpr int kRows = 8;
// The list of row N1..N8 of each head.
constexpr int kHeadAList[kRows] = {1126, 1128, 1130, 1110, 1127, 1129, 1134, 1135};
constexpr int kHeadBList[kRows] = {1136, 1138, 1140, 1116, 1137, 1139, 1141, 1142};
constexpr int kHeadALabel = 1158;
constexpr int kHeadBLabel = 1159;
constexpr int kRowLabel = 2131;  // kRowLabel + k: "N1:" .. "N8:"
constexpr int kBack = 1219;
constexpr int kSave = 1040;
}  // namespace colour_sequence_ids

extern const ui::DialogTemplate kColourSequenceDialog;

}  // namespace velmora
