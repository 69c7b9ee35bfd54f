// Texts of the calibration wizard that its pages fill in when they open or show in message
// boxes, in the interface language of the moment (platform::IsChineseUi). Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::calibration {

// The window title of every page: the two-head title when `doubleHead` is 1.
const char* WizardTitle(uint8_t doubleHead);

// The help text (control 1346) of page 144, 145, 146 or 157; "" for any other page.
const char* WizardHelpText(int pageId);

// The vertical axis page's message for a fine value outside -100..100.
std::string FineRangeMessage(int32_t value);

}  // namespace velmora::calibration
