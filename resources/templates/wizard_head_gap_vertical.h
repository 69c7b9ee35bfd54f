// Dialog 146: step 5 of the two-head calibration wizard, the vertical gap of head B.
#pragma once

#include "resources/templates/wizard_ids.h"
#include "ui/dialog_template.h"

namespace velmora {

extern const ui::DialogTemplate kWizardHeadGapVerticalDialog;

}  // namespace velmora
