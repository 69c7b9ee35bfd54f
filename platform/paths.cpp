/*
 * Builds per-user paths from environment variables that are read afresh on each call. BaseFolder
 * picks the root for the state, config and data folders, and the log, translation and settings
 * paths are text appended to those. Building a path creates nothing on disk, so the folder has to
 * be made, as MakeFolders does, before a file can be written there.
 */
#include "platform/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace velmora::platform {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

// One XDG base folder: VELMORA_HOME/<sub> when set, else $<xdgVar>/velmora, else
// ~/<fallback>/velmora.
std::string BaseFolder(const char* sub, const char* xdgVar, const char* fallback) {
  std::string root = Env("VELMORA_HOME");
  if (!root.empty()) return root + "/" + sub;
  std::string xdg = Env(xdgVar);
  // Only an absolute XDG value counts; a relative one falls through to the home default.
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/velmora";
  std::string home = Env("HOME");
  if (home.empty()) home = "/tmp";
  return home + "/" + fallback + "/velmora";
}

}  // namespace

std::string StateFolder() {
  return BaseFolder("state", "XDG_STATE_HOME", ".local/state");
}
std::string ConfigFolder() {
  return BaseFolder("config", "XDG_CONFIG_HOME", ".config");
}
std::string DataFolder() {
  return BaseFolder("data", "XDG_DATA_HOME", ".local/share");
}

std::string LogFolder() {
  return StateFolder() + "/Q7Debug";
}
std::string TranslationFile() {
  return LogFolder() + "/tmp.dat";
}
std::string SettingsFile() {
  return ConfigFolder() + "/Dravo.dat";
}
std::string TableFolder() {
  return DataFolder();
}

int MakeFolders(const std::string& path) {
  if (path.empty()) return EINVAL;
  std::string partial;
  size_t pos = 0;
  // For "/a/b" this makes "/a", then "/a/b". The search starts at pos + 1, so the leading slash
  // gives no empty first prefix.
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  // mkdir also reports EEXIST when a plain file has the name, so this check is what tells a folder
  // from a file.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace velmora::platform
