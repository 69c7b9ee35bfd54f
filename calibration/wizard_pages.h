// The page classes of the calibration wizard, created through MakeWizardPage (wizard_page.h).
#pragma once

#include <memory>

#include "calibration/wizard_page.h"

namespace velmora::calibration {

// Pages that print and lead on: 135, 153 (nozzle check), 139 (verticality), 154 (comprehensive).
std::unique_ptr<WizardPage> MakeNozzlePage(int pageId, WizardSession& session);
std::unique_ptr<WizardPage> MakeVerticalityPage(WizardSession& session);
std::unique_ptr<WizardPage> MakeComprehensivePage(WizardSession& session);

// Pages that edit and save a value: 144 (vertical axis), 143 and 157 (bidirectional), 145 and
// 146 (head gaps).
std::unique_ptr<WizardPage> MakeVerticalAxisPage(WizardSession& session);
std::unique_ptr<WizardPage> MakeBidirPage(int pageId, WizardSession& session);
std::unique_ptr<WizardPage> MakeHeadGapHorizontalPage(WizardSession& session);
std::unique_ptr<WizardPage> MakeHeadGapVerticalPage(WizardSession& session);

}  // namespace velmora::calibration
