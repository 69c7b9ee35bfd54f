// The templates of the wizard pages and the calibration dialog: unique ids, a name for every
// control a screen reader reaches, spin arrows bound to edits, and the pictures of each page.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "resources/templates/calibration_dialog.h"
#include "resources/templates/wizard_bidir_double.h"
#include "resources/templates/wizard_bidir_single.h"
#include "resources/templates/wizard_comprehensive.h"
#include "resources/templates/wizard_head_gap_horizontal.h"
#include "resources/templates/wizard_head_gap_vertical.h"
#include "resources/templates/wizard_nozzle_double.h"
#include "resources/templates/wizard_nozzle_single.h"
#include "resources/templates/wizard_vertical_axis.h"
#include "resources/templates/wizard_verticality.h"

namespace velmora::calibration::test {
namespace {

// Ties a template to the bitmap numbers its Picture controls must show. The numbers stand in the
// order of the controls in the template, because EachPageShowsItsPictures compares whole vectors:
// a swapped, missing or repeated picture fails.
struct Page {
  const ui::DialogTemplate* dialog;
  std::vector<int> bitmaps;
};

// Both tests walk this table, so a template left out of it is checked by neither. An empty bitmap
// list, as for kCalibrationDialog, asserts that the template holds no Picture control.
const Page kPages[] = {
    {&kWizardNozzleSingleDialog, {138, 137}},
    {&kWizardNozzleDoubleDialog, {138, 137}},
    {&kWizardVerticalityDialog, {140, 141, 142}},
    {&kWizardVerticalAxisDialog, {169, 170, 171}},
    {&kWizardBidirSingleDialog, {147, 148, 149}},
    {&kWizardHeadGapHorizontalDialog, {155, 156, 149}},
    {&kWizardHeadGapVerticalDialog, {151, 152, 1276}},
    {&kWizardBidirDoubleDialog, {147, 148, 149}},
    {&kWizardComprehensiveDialog, {158}},
    {&kCalibrationDialog, {}},
};

// Returns the first control with the id, or nullptr when the template has none, so callers test
// the result before using it.
const ui::ControlTemplate* Find(const ui::DialogTemplate& dialog, int id) {
  for (const ui::ControlTemplate& control : dialog.controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

TEST(CalibrationTemplates, EveryControlHasAUniqueIdAndAName) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.dialog->id);
    std::set<int> ids;
    // Start cells (row, column) of the shown controls with parent 0. Cells under another parent
    // and hidden controls are left out of the comparison, and spans are not looked at.
    std::set<std::pair<int, int>> cells;
    for (const ui::ControlTemplate& control : page.dialog->controls) {
      EXPECT_TRUE(ids.insert(control.id).second) << "id " << control.id << " twice";
      // A caption counts only when it is neither null nor empty; a control without one must carry
      // an accessibleName instead.
      const bool captioned = control.chinese != nullptr && control.chinese[0] != '\0';
      EXPECT_TRUE(captioned || control.accessibleName != nullptr) << "control " << control.id;
      if ((control.style & ui::kHidden) == 0 && control.cell.parent == 0) {
        EXPECT_TRUE(cells.insert({control.cell.row, control.cell.column}).second)
            << "two shown controls start in one cell: " << control.id;
      }
      if (control.kind == ui::ControlKind::Spin) {
        const ui::ControlTemplate* buddy = Find(*page.dialog, control.buddy);
        // ASSERT rather than EXPECT, because the next line dereferences buddy.
        ASSERT_NE(buddy, nullptr) << "spin " << control.id;
        EXPECT_EQ(buddy->kind, ui::ControlKind::Edit);
      }
    }
  }
}

TEST(CalibrationTemplates, EachPageShowsItsPictures) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.dialog->id);
    std::vector<int> bitmaps;
    for (const ui::ControlTemplate& control : page.dialog->controls) {
      if (control.kind != ui::ControlKind::Picture) continue;
      // Stops here on a null name, from which a std::string must not be built.
      ASSERT_NE(control.image, nullptr);
      const std::string image = control.image;
      // rfind with position 0 tests for a prefix. The prefix has six characters, so substr(6)
      // starts at the number: a name beginning "calib_138" gives 138.
      ASSERT_EQ(image.rfind("calib_", 0), 0u) << image;
      const int bitmap = std::stoi(image.substr(6));
      // The control id is derived from the bitmap number, so one picture placed twice on a page
      // would also break the unique-id test.
      EXPECT_EQ(control.id, wizard_ids::kPicture + bitmap);
      bitmaps.push_back(bitmap);
    }
    EXPECT_EQ(bitmaps, page.bitmaps);
  }
}

}  // namespace
}  // namespace velmora::calibration::test
