// The package description: "Package.params" and the two command lists inside "Installer.refc",
// and the keys of the installer's two containers.
#pragma once

#include "installer/command_list.h"

#include <string>
#include <vector>

namespace zentova {

inline constexpr const char* kInstallerContainer = "Installer.refc";
inline constexpr const char* kPackageContainer = "PackageData.refc";
inline constexpr const char* kPackageParams = "Package.params";
inline constexpr const char* kLicenseEntry = "License.txt";
inline constexpr const char* kInstallerTitle = "Qel";

struct TPackageParams {
    std::string productName;  // caption, headline, texts and the last folder of the destination
    std::string subtitle;
    std::string companyFolder;
    std::string headerPicture;  // entries of "Installer.refc"
    std::string smallPicture;
    std::string beforeCommands; // entries holding command lists, empty = none
    std::string afterCommands;
};

// Reads the lines of "Package.params" ("\n" or "\r\n" between them). Fewer than five lines raise
// EPackageError; a sixth and seventh line are optional.
TPackageParams ParsePackageParams(const std::string& text);

// What the user is told about a failure: a damaged or incomplete package (a container, stream,
// description or decoding error) is said to be one in plain words, with the reader's detail;
// any other failure says what it is.
std::string InstallFailureText(const std::string& className, const std::string& message);
std::string InstallFailureText(const std::exception& failure);

class TInstallPackage {
public:
    // Reads the description and both command lists from "Installer.refc" in `installerFolder`
    // with the container key. A missing or damaged container, description or list raises.
    explicit TInstallPackage(const std::string& installerFolder);

    const TPackageParams& Params() const { return m_params; }
    const TCommandList& BeforeCommands() const { return m_before; }
    const TCommandList& AfterCommands() const { return m_after; }
    const std::string& InstallerFolder() const { return m_installerFolder; }
    // Handed to library functions; always 1.
    unsigned char Flag() const { return 1; }

    // An entry of "Installer.refc" (a picture, the licence).
    std::string ReadInstallerEntry(const std::string& name) const;
    std::string PackagePath() const;

private:
    std::string m_installerFolder; // ends with "/"
    TPackageParams m_params;
    TCommandList m_before;
    TCommandList m_after;
};

} // namespace zentova
