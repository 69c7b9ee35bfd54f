/*
 * Runs the language choice through a table of LC_ALL, LC_MESSAGES and LANG settings, asked in that
 * order. Any zh locale gives Chinese, whatever its region or encoding; no setting at all gives
 * English.
 */
#include "platform/locale.h"

#include <gtest/gtest.h>

#include "env_guard.h"

namespace velmora::platform {
namespace {

struct LocaleCase {
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  bool chinese;
};

TEST(LocaleTest, FirstSetVariableDecides) {
  const LocaleCase cases[] = {
      {nullptr, nullptr, "zh_CN.UTF-8", true},
      {nullptr, nullptr, "en_US.UTF-8", false},
      {nullptr, "zh_TW.UTF-8", "en_US.UTF-8", true},
      {"en_GB.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", false},
      {"zh_CN.GBK", nullptr, nullptr, true},
      {"", nullptr, "zh_CN", true},  // an empty variable counts as unset
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "C", false},
  };
  for (const auto& c : cases) {
    // A guard for each case undoes its settings before the next one; a null entry unsets the
    // variable, so the machine's own locale cannot leak in.
    EnvGuard env;
    env.Set("LC_ALL", c.lcAll);
    env.Set("LC_MESSAGES", c.lcMessages);
    env.Set("LANG", c.lang);
    EXPECT_EQ(IsChineseUi(), c.chinese)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace velmora::platform
