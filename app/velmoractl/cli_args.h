// Command-line parsing of velmoractl: positional words and --options.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora::cli {

struct CliArgs {
  std::vector<std::string> words;             // positional words, in order
  std::map<std::string, std::string> values;  // --name VALUE or --name=VALUE
  std::set<std::string> flags;                // --name without a value

  bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
  std::optional<std::string> Value(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

// Splits argv. `valueOptions` names the options that take a value; any other --name is a flag.
// False with a reason in `error` for an option that lacks its value or is unknown.
bool ParseArgs(int argc, const char* const* argv, const std::set<std::string>& valueOptions,
               const std::set<std::string>& flagOptions, CliArgs& out, std::string& error);

}  // namespace velmora::cli
