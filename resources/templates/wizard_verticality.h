// Dialog 139: step 2 of the calibration wizard, head verticality.
#pragma once

#include "resources/templates/wizard_ids.h"
#include "ui/dialog_template.h"

namespace velmora {

extern const ui::DialogTemplate kWizardVerticalityDialog;

}  // namespace velmora
