// The language of the user interface.
#pragma once

namespace velmora::platform {

// True when the process's message locale is Chinese: the first of LC_ALL, LC_MESSAGES and LANG
// that is set begins with "zh". Any thread.
bool IsChineseUi();

}  // namespace velmora::platform
