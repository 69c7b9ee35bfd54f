// The templates of the engineer's windows hold together: unique ids, parents that are group
// boxes, no two controls in one cell, and a name for every control in both languages.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "resources/templates/colour_sequence_dialog.h"
#include "resources/templates/driver_io_dialog.h"
#include "resources/templates/machine_setup_dialog.h"
#include "resources/templates/password_dialog.h"
#include "resources/templates/save_changes_dialog.h"

namespace velmora {
namespace {

// Only templates listed here are checked, so a new window of this group has to be added.
const ui::DialogTemplate* const kTemplates[] = {&kPasswordDialog, &kMachineSetupDialog,
                                                &kDriverIoDialog, &kColourSequenceDialog,
                                                &kSaveChangesDialog};

TEST(SetupTemplates, HoldTogether) {
  for (const ui::DialogTemplate* t : kTemplates) {
    SCOPED_TRACE(t->id);
    // Rebuilt for each template, as ids need to be unique only within one window. It is filled
    // completely before the second loop, so a group may be listed after the controls inside it.
    std::map<int, const ui::ControlTemplate*> byId;
    for (const ui::ControlTemplate& c : t->controls) {
      EXPECT_TRUE(byId.emplace(c.id, &c).second) << "id " << c.id << " twice";
    }
    std::map<std::tuple<int, int, int>, int> cells;  // (parent, row, column) -> control
    for (const ui::ControlTemplate& c : t->controls) {
      // Parent 0 means the control sits directly in the window.
      if (c.cell.parent != 0) {
        auto parent = byId.find(c.cell.parent);
        // An assertion that stops the test, because the next line dereferences the iterator.
        ASSERT_NE(parent, byId.end()) << "control " << c.id << " in a missing group";
        EXPECT_EQ(parent->second->kind, ui::ControlKind::Group) << "control " << c.id;
      }
      // Claims every cell that the control spans: one at row 1, column 0 with a column span of 2
      // takes (1, 0) and (1, 1). The parent is part of the key, so equal positions in different
      // groups do not clash.
      for (int r = 0; r < c.cell.rowSpan; ++r) {
        for (int col = 0; col < c.cell.columnSpan; ++col) {
          const auto key = std::make_tuple(c.cell.parent, c.cell.row + r, c.cell.column + col);
          // emplace keeps an existing entry, so on a clash `at` names the control that came first.
          const auto [at, fresh] = cells.emplace(key, c.id);
          EXPECT_TRUE(fresh) << "controls " << at->second << " and " << c.id << " share a cell";
        }
      }
      for (bool chinese : {true, false}) {
        const std::string caption = ui::CaptionOf(c, chinese);
        // An accessible name serves both languages, so it makes up for an empty caption in either.
        EXPECT_TRUE(!caption.empty() || c.accessibleName != nullptr)
            << "control " << c.id << " has no name" << (chinese ? " in Chinese" : "");
      }
    }
  }
}

}  // namespace
}  // namespace velmora
