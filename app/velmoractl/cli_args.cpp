/*
 * Sorts arguments into words, values and flags in one pass, adding to whatever `out` already holds
 * and stopping at the first bad option.
 */
#include "app/velmoractl/cli_args.h"

#include "app/velmoractl/cli_text.h"

namespace velmora::cli {

bool ParseArgs(int argc, const char* const* argv, const std::set<std::string>& valueOptions,
               const std::set<std::string>& flagOptions, CliArgs& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone `--` and single-dash arguments such as `-x` count as words.
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      out.words.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> inlineValue;
    // Only the first '=' splits, so `--a=b=c` gives name `a` and value `b=c`.
    if (auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (valueOptions.count(name)) {
      if (inlineValue) {
        // A repeated option keeps its last value.
        out.values[name] = *inlineValue;
      } else if (i + 1 < argc) {
        out.values[name] = argv[++i];
      } else {
        error = Tr("option --", "选项 --") + name + Tr(" needs a value", "需要一个值");
        return false;
      }
    } else if (flagOptions.count(name) && !inlineValue) {
      // A flag written with `=value` is rejected as unknown.
      out.flags.insert(name);
    } else {
      error = Tr("unknown option --", "未知选项 --") + name;
      return false;
    }
  }
  return true;
}

}  // namespace velmora::cli
