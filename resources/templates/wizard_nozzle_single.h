// Dialog 135: step 1 of the one-head calibration wizard, the nozzle check.
#pragma once

#include "resources/templates/wizard_ids.h"
#include "ui/dialog_template.h"

namespace velmora {

extern const ui::DialogTemplate kWizardNozzleSingleDialog;

}  // namespace velmora
