// Where the program keeps its files.
//
// On Linux the files live in per-user XDG folders:
//   state  ($XDG_STATE_HOME/velmora,  default ~/.local/state/velmora): job logs and the
//          vent-hole translation file, both in the folder "Q7Debug";
//   config ($XDG_CONFIG_HOME/velmora, default ~/.config/velmora): the settings file "Dravo.dat";
//   data   ($XDG_DATA_HOME/velmora,   default ~/.local/share/velmora): parameter table files.
// When VELMORA_HOME is set, all three are VELMORA_HOME/state, /config and /data instead (tests).
#pragma once

#include <string>

namespace velmora::platform {

std::string StateFolder();
std::string ConfigFolder();
std::string DataFolder();

// The job log folder ".../Q7Debug" (not created here).
std::string LogFolder();
// The vent-hole translation output ".../Q7Debug/tmp.dat".
std::string TranslationFile();
// The local settings file ".../Dravo.dat".
std::string SettingsFile();
// The folder the parameter table files ("M%05d_ParametreList.lsd") are proposed in.
std::string TableFolder();

// Creates `path` and its missing parents. Returns 0 on success, else an errno value.
int MakeFolders(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace velmora::platform
