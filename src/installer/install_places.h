// Where the installer puts things: the default destination, the folder chooser's rule, the
// search for an earlier installation with the versions to compare, and the places it refuses.
#pragma once

#include "common/exception.h"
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

// The package manager's list of every installed package's files ("<package>.list", a path a line).
inline constexpr const char* kPackageDatabase = "/var/lib/dpkg/info/";

// A place the installer will not write into; the message says which and what to do.
ZENTOVA_EXCEPTION(EInstallPlaceError, Exception);

// The program file of an earlier installation: the recorded folder's program, else the one in
// program files + "Marvento/Trevanel/"; none when that file does not exist either, or when the
// folder belongs to the package manager (that installation is upgraded by the package).
std::optional<std::string> EarlierInstallation(const std::string& recordFolder, const std::string& programFiles,
                                               const std::string& packageDatabase = kPackageDatabase);

// True when the package manager owns `folder`: the record names it as the package's program
// folder, or the package database lists it (as given or with its links resolved).
bool PackageManagedFolder(const std::string& folder, const std::string& recordFolder,
                          const std::string& packageDatabase = kPackageDatabase);

// Checked before anything is written: raises EInstallPlaceError when the destination is a link
// or belongs to the package manager, or, for a machine-wide installation, when the record folder
// or the shared data folder is a link or not a folder.
void CheckInstallPlaces(const std::string& destination, const std::string& recordFolder, bool machineWide,
                        const std::string& packageDatabase = kPackageDatabase);

// The version the build wrote into a program (its marker text), or "" when it has none.
std::string FileVersionOf(const std::string& programBytes);
std::string FileVersionOfFile(const std::string& path);
// The version of the program inside the package container.
std::string PackagedVersion(const std::string& packagePath);

} // namespace zentova
