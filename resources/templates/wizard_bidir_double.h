// Dialog 157: step 6 of the two-head calibration wizard, bidirectional alignment.
#pragma once

#include "resources/templates/wizard_ids.h"
#include "ui/dialog_template.h"

namespace velmora {

extern const ui::DialogTemplate kWizardBidirDoubleDialog;

}  // namespace velmora
