// The destination rule, the earlier-installation search and program versions.
#include "installer/install_places.h"

#include "common/builtin_keys.h"
#include "common/refc_container.h"
#include "common/stream.h"
#include "common/install_record.h"

#include <QString>

#include <filesystem>

namespace zentova {
namespace fs = std::filesystem;

std::string DefaultDestination(const TPackageParams& params, const std::string& programFiles)
{
    return WithTrailingSlash(programFiles) + params.companyFolder + "/" + params.productName;
}

std::string ChosenDestination(const std::string& chosen, const std::string& programFiles,
                              const TPackageParams& params)
{
    std::string destination = WithTrailingSlash(chosen);
    const bool isProgramFiles = QString::fromStdString(destination)
                                    .compare(QString::fromStdString(WithTrailingSlash(programFiles)),
                                             Qt::CaseInsensitive)
                                == 0;
    if (isProgramFiles)
        destination += params.companyFolder + "/";
    return destination + params.productName + "/";
}

std::string BrowseStartFolder(const std::string& folder)
{
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const fs::path parent = fs::path(trimmed).parent_path();
    std::error_code error;
    if (fs::is_directory(parent, error))
        return parent.string();
    return parent.parent_path().string();
}

std::optional<std::string> EarlierInstallation(const std::string& recordFolder, const std::string& programFiles)
{
    std::error_code error;
    const std::string recorded = ReadInstallLocation(recordFolder);
    if (!recorded.empty()) {
        const std::string candidate = WithTrailingSlash(recorded) + kProgramFileName;
        if (fs::is_regular_file(candidate, error))
            return candidate;
    }
    const std::string fallback = WithTrailingSlash(programFiles) + "Marvento/Trevanel/" + kProgramFileName;
    if (fs::is_regular_file(fallback, error))
        return fallback;
    return std::nullopt;
}

std::string FileVersionOf(const std::string& programBytes)
{
    // The marker is assembled here so that this program's own bytes never hold it whole.
    const std::string marker = std::string("ZentovaFile") + "Version:";
    const size_t at = programBytes.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    const size_t end = programBytes.find('\0', start);
    return programBytes.substr(start, (end == std::string::npos ? programBytes.size() : end) - start);
}

std::string FileVersionOfFile(const std::string& path)
{
    return FileVersionOf(ReadFileBytes(path));
}

std::string PackagedVersion(const std::string& packagePath)
{
    TREFC package(packagePath, nullptr, PackageKey());
    return FileVersionOf(package.ReadEntry(kProgramFileName));
}

} // namespace zentova
