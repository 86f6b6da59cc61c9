// The machine-wide record of an installation: a small text file "Trevanel" in the record folder
// (/var/lib/zentova/ unless ZENTOVA_INSTALL_RECORDS names another) whose line
// "InstallLocation=<folder>" says where Zentova is installed. Plain C++: the setup library that
// writes it is built from these sources alone.
#pragma once

#include <string>

namespace zentova {

inline constexpr const char* kInstallRecordName = "Trevanel";
inline constexpr const char* kInstallLocationKey = "InstallLocation";

// The record folder, ending with "/".
std::string InstallRecordFolder();
// The folder standing for the platform's program-files folder: ZENTOVA_PROGRAM_FILES, else
// "/opt/". Ends with "/".
std::string ProgramFilesFolder();

// The recorded folder, or empty when there is no readable record.
std::string ReadInstallLocation(const std::string& recordFolder);
// Writes the record atomically (a temporary file renamed over it); raises std::runtime_error
// when it cannot.
void WriteInstallLocation(const std::string& recordFolder, const std::string& installFolder);

// Folder with exactly one "/" at its end.
std::string WithTrailingSlash(std::string folder);

} // namespace zentova
