// The record of an installation: a small text file "Trevanel" in the record folder whose line
// "InstallLocation=<folder>" says where the setup file installed Zentova and, for an installation
// shared by every login of the machine, "DataLocation=<folder>" where its data folder lies. The
// Debian package adds "PackageLocation=<folder>" to the same record, so one machine may hold both
// installations on one data folder. Plain C++: the setup library that writes it is built from
// these sources alone, and the program reads it to find a shared data folder.
#pragma once

#include <string>

namespace zentova {

inline constexpr const char* kInstallRecordName = "Trevanel";
inline constexpr const char* kInstallLocationKey = "InstallLocation";
inline constexpr const char* kDataLocationKey = "DataLocation";
// The program folder of the Debian package, which the package manager owns.
inline constexpr const char* kPackageLocationKey = "PackageLocation";
// The group whose members share the data folder of a machine-wide installation.
inline constexpr const char* kShopGroup = "zentova";

// True when this process installs for the whole machine (it runs as root).
bool MachineWideInstall();

// The machine's record folder: ZENTOVA_INSTALL_RECORDS, else "/var/lib/zentova/". Ends with "/".
std::string MachineRecordFolder();
// Where this process records an installation: the machine's folder for root; for any other login
// ZENTOVA_INSTALL_RECORDS, else its own "$XDG_DATA_HOME/zentova/" (~/.local/share/zentova/).
std::string InstallRecordFolder();
// The folder standing for the platform's program-files folder: ZENTOVA_PROGRAM_FILES, else
// "/opt/" for root and the login's own data folder ($XDG_DATA_HOME, else ~/.local/share/) for
// anyone else. Ends with "/".
std::string ProgramFilesFolder();
// The data folder of a machine-wide installation recorded in `recordFolder`: its "dynamic/".
std::string SharedDataFolder(const std::string& recordFolder);

// A value of the record ("" when there is no readable record or no such line).
std::string ReadInstallRecord(const std::string& recordFolder, const std::string& key);
// The recorded installation folder, or empty when there is no readable record.
std::string ReadInstallLocation(const std::string& recordFolder);
// The data folder recorded for the installation in `programFolder` (the setup file's or the
// package's), or "" when the record names other installations or no data folder (the data then
// lies beside the program).
std::string RecordedDataFolder(const std::string& recordFolder, const std::string& programFolder);
// Writes the setup file's installation into the record atomically (a temporary file renamed over
// it), readable by every login, with the data folder when one is given; every other line of the
// record (the package's) is kept. Raises std::runtime_error when it cannot.
void WriteInstallLocation(const std::string& recordFolder, const std::string& installFolder,
                          const std::string& dataFolder = {});

// Folder with exactly one "/" at its end.
std::string WithTrailingSlash(std::string folder);

} // namespace zentova
