/*
 * Decides from environment variables alone, without setlocale; an empty variable is passed over
 * like an unset one.
 */
#include "platform/locale.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace velmora::platform {

bool IsChineseUi() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return std::strncmp(v, "zh", 2) == 0;
  }
  return false;
}

}  // namespace velmora::platform
