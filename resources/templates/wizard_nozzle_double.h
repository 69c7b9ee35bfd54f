// Dialog 153: step 1 of the two-head calibration wizard (the wizard's first page), the nozzle
// check.
#pragma once

#include "resources/templates/wizard_ids.h"
#include "ui/dialog_template.h"

namespace velmora {

extern const ui::DialogTemplate kWizardNozzleDoubleDialog;

}  // namespace velmora
