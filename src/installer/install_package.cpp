// Reading the package description from the installer's container.
#include "installer/install_package.h"

#include "common/builtin_keys.h"
#include "common/refc_container.h"

#include <set>
#include <sstream>

namespace zentova {

// Reads the installer's package description and turns failures into text for the user.
// ParsePackageParams splits "Package.params" into lines and checks the two names that become
// destination folders. TInstallPackage reads that description, then each command list it names,
// through ReadInstallerEntry. ReadInstallerEntry opens "Installer.refc" again on every call.
// InstallFailureText adds plain words around the message only for the listed container, stream,
// description and decoding exception classes.
TPackageParams ParsePackageParams(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // A trailing "\r" is dropped so that a file with "\r\n" line ends gives the same names as
        // one with "\n".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    if (lines.size() < 5)
        throw EPackageError(std::string(kPackageParams) + " holds " + std::to_string(lines.size())
                            + " lines; at least 5 are needed.");
    // Padding to seven lines makes a missing sixth or seventh line an empty string, which means no
    // command list. Lines past the seventh are dropped, so a five-line file gives lines[5] ==
    // lines[6] == "".
    lines.resize(7);
    // The product and company names become folders of the destination: each must be one folder
    // name, or the installation could land anywhere.
    for (const auto& [line, what] : {std::pair{0, "product name"}, std::pair{2, "company folder"}}) {
        const std::string& name = lines[static_cast<size_t>(line)];
        // Only a non-empty name without "/" or "\" that is not "." or ".." passes, since any of
        // these would step out of the one folder level.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
            throw EPackageError(std::string(kPackageParams) + " line " + std::to_string(line + 1) + ": the " + what
                                + " '" + name + "' is not a single folder name.");
    }
    return {lines[0], lines[1], lines[2], lines[3], lines[4], lines[5], lines[6]};
}

std::string InstallFailureText(const std::string& className, const std::string& message)
{
    static const std::set<std::string> kPackageErrors{"EREFCError", "EStreamError", "EFOpenError", "EReadError",
                                                      "EPackageError", "ELZHError"};
    // Messages of any other class pass through unchanged.
    if (!kPackageErrors.count(className))
        return message;
    return "The installation package is damaged or incomplete, so Setup cannot use it.\n\n" + message
           + "\n\nPlease get the setup file again.";
}

std::string InstallFailureText(const std::exception& failure)
{
    return InstallFailureText(ExceptionClassName(failure), failure.what());
}

TInstallPackage::TInstallPackage(const std::string& installerFolder) : m_installerFolder(installerFolder)
{
    // Appending "/" here lets the entry paths be built by simple concatenation; an empty folder
    // becomes "/".
    if (m_installerFolder.empty() || m_installerFolder.back() != '/')
        m_installerFolder += '/';
    m_params = ParsePackageParams(ReadInstallerEntry(kPackageParams));
    if (!m_params.beforeCommands.empty())
        m_before.LoadFromStream(ReadInstallerEntry(m_params.beforeCommands), m_params.beforeCommands);
    if (!m_params.afterCommands.empty())
        m_after.LoadFromStream(ReadInstallerEntry(m_params.afterCommands), m_params.afterCommands);
}

std::string TInstallPackage::ReadInstallerEntry(const std::string& name) const
{
    TREFC container(m_installerFolder + kInstallerContainer, nullptr, ContainerKey());
    return container.ReadEntry(name);
}

std::string TInstallPackage::PackagePath() const
{
    return m_installerFolder + kPackageContainer;
}

} // namespace zentova
