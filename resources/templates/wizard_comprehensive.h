// Dialog 154: the last step of the calibration wizard, the comprehensive print.
#pragma once

#include "resources/templates/wizard_ids.h"
#include "ui/dialog_template.h"

namespace velmora {

extern const ui::DialogTemplate kWizardComprehensiveDialog;

}  // namespace velmora
