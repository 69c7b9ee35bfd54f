// Dialog 145: step 4 of the two-head calibration wizard, the horizontal gap of head B.
#pragma once

#include "resources/templates/wizard_ids.h"
#include "ui/dialog_template.h"

namespace velmora {

extern const ui::DialogTemplate kWizardHeadGapHorizontalDialog;

}  // namespace velmora
