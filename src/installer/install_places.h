// Where the installer puts things: the default destination, the folder chooser's rule, and the
// search for an earlier installation with the versions to compare.
#pragma once

#include "installer/install_package.h"

#include <optional>
#include <string>

namespace zentova {

// The program file of an installation, inside its folder.
inline constexpr const char* kProgramFileName = "Zentova";

// Program files + company folder + "/" + product (no trailing "/").
std::string DefaultDestination(const TPackageParams& params, const std::string& programFiles);

// The destination after the chooser returned `chosen`: chosen + "/", then company folder + "/"
// when `chosen` is the program-files folder itself (letter case ignored), then product + "/".
std::string ChosenDestination(const std::string& chosen, const std::string& programFiles,
                              const TPackageParams& params);

// Where the chooser opens for `folder`: its parent, or its grandparent when the parent does not
// exist.
std::string BrowseStartFolder(const std::string& folder);

// The program file of an earlier installation: the recorded folder's program, else the one in
// program files + "Marvento/Trevanel/"; none when that file does not exist either.
std::optional<std::string> EarlierInstallation(const std::string& recordFolder, const std::string& programFiles);

// The version the build wrote into a program (its marker text), or "" when it has none.
std::string FileVersionOf(const std::string& programBytes);
std::string FileVersionOfFile(const std::string& path);
// The version of the program inside the package container.
std::string PackagedVersion(const std::string& packagePath);

} // namespace zentova
