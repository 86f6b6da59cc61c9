// Powering the computer off after the orderly exit of a client shell. The command is a setting
// of the terminal: the first line of "poweroff.cfg" in the data folder (program and arguments,
// in double quotes where they hold spaces); without one the default is used.
#pragma once

#include <string>
#include <vector>

namespace zentova {

inline constexpr const char* kPowerOffSettingsFile = "poweroff.cfg";
inline constexpr const char* kDefaultPowerOffCommand = "systemctl poweroff";

// The program and its arguments: the first line of the file that is neither empty nor a
// comment ("#"), else the default.
std::vector<std::string> LoadPowerOffCommand(const std::string& path);
// Writes the setting, as the configuration program does; an empty command removes it.
void SavePowerOffCommand(const std::string& path, const std::string& command);

// Starts the command hidden, not waiting for it (a program name without a folder is looked for
// on the search path); false when it could not be started.
bool RunPowerOffCommand(const std::vector<std::string>& command);

} // namespace zentova
