/*
 * Builds a grid of drop-down lists, one line per nozzle row and one column per head. RowLabel,
 * HeadA and HeadB take the same zero-based index and look up ids and names with it, so position k
 * must mean the same nozzle row in each array.
 */
#include "resources/templates/colour_sequence_dialog.h"

namespace velmora {
namespace {

using K = ui::ControlKind;
using ui::Control;
using namespace colour_sequence_ids;

// Giving fewer than kRows texts would still compile and leave null pointers at the end.
constexpr const char* kRowNames[kRows] = {"N1:", "N2:", "N3:", "N4:", "N5:", "N6:", "N7:", "N8:"};
constexpr const char* kHeadANames[kRows] = {"Nozzle A N1", "Nozzle A N2", "Nozzle A N3",
                                            "Nozzle A N4", "Nozzle A N5", "Nozzle A N6",
                                            "Nozzle A N7", "Nozzle A N8"};
constexpr const char* kHeadBNames[kRows] = {"Nozzle B N1", "Nozzle B N2", "Nozzle B N3",
                                            "Nozzle B N4", "Nozzle B N5", "Nozzle B N6",
                                            "Nozzle B N7", "Nozzle B N8"};

// One row: its label, head A's list, head B's list.
constexpr ui::ControlTemplate RowLabel(int k) {
  // Grid row 0 holds the head captions, hence 1 + k: RowLabel(7) has id 2138, text "N8:" and sits
  // on row 8.
  return Control(kRowLabel + k, K::Static, kRowNames[k]).At(1 + k, 0);
}
constexpr ui::ControlTemplate HeadA(int k) {
  // The ids do not rise evenly, so they are looked up rather than computed: k = 3 gives 1110,
  // between 1130 and 1127.
  return Control(kHeadAList[k], K::DropDown).At(1 + k, 1).Named(kHeadANames[k]).Width(9);
}
constexpr ui::ControlTemplate HeadB(int k) {
  return Control(kHeadBList[k], K::DropDown).At(1 + k, 2).Named(kHeadBNames[k]).Width(9);
}

// The helpers run at compile time, so an index beyond kRows is a compile error. Another nozzle row
// also needs its three entries here and Save and Back moved down from row 9.
constexpr ui::ControlTemplate kControls[] = {
    Control(kHeadALabel, K::Static, "喷头A", "Nozzle A").At(0, 1),
    Control(kHeadBLabel, K::Static, "喷头B", "Nozzle B").At(0, 2),
    RowLabel(0),
    HeadA(0),
    HeadB(0),
    RowLabel(1),
    HeadA(1),
    HeadB(1),
    RowLabel(2),
    HeadA(2),
    HeadB(2),
    RowLabel(3),
    HeadA(3),
    HeadB(3),
    RowLabel(4),
    HeadA(4),
    HeadB(4),
    RowLabel(5),
    HeadA(5),
    HeadB(5),
    RowLabel(6),
    HeadA(6),
    HeadB(6),
    RowLabel(7),
    HeadA(7),
    HeadB(7),
    Control(kSave, K::Button, "保存", "Save").At(9, 1),
    Control(kBack, K::Button, "返回", "Back").At(9, 2),
};

}  // namespace

const ui::DialogTemplate kColourSequenceDialog{kTemplate, "Series Color", nullptr, kControls};

}  // namespace velmora
