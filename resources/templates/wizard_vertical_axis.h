// Dialog 144: step 3 of the calibration wizard, the paper-feed step (vertical axis).
#pragma once

#include "resources/templates/wizard_ids.h"
#include "ui/dialog_template.h"

namespace velmora {

extern const ui::DialogTemplate kWizardVerticalAxisDialog;

}  // namespace velmora
