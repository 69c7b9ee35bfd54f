// Dialog 143: step 4 of the one-head calibration wizard, bidirectional alignment.
#pragma once

#include "resources/templates/wizard_ids.h"
#include "ui/dialog_template.h"

namespace velmora {

extern const ui::DialogTemplate kWizardBidirSingleDialog;

}  // namespace velmora
