// The destination rule, the earlier-installation search and program versions.
#include "installer/install_places.h"

#include "common/builtin_keys.h"
#include "common/refc_container.h"
#include "common/stream.h"
#include "common/install_record.h"

#include <QString>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <utility>

namespace zentova {
namespace fs = std::filesystem;

// Builds the destination from the program-files folder and the package's company and product
// names, and checks places before installation. It refuses a destination that is a link or is
// owned by the package manager. For machine-wide installations it refuses a linked record or
// shared data folder. It finds an earlier program through the installation record, with a fixed
// fallback folder. It reads the version marker out of a program's bytes, either from a file or
// from the package container.
std::string DefaultDestination(const TPackageParams& params, const std::string& programFiles)
{
    return WithTrailingSlash(programFiles) + params.companyFolder + "/" + params.productName;
}

std::string ChosenDestination(const std::string& chosen, const std::string& programFiles,
                              const TPackageParams& params)
{
    std::string destination = WithTrailingSlash(chosen);
    // Both sides carry a trailing "/" before the case-insensitive compare, so "/opt" and "/OPT/"
    // match. With chosen "/opt" the result is "/opt/" + company + "/" + product + "/".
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
    // Trailing slashes go first because parent_path of "/opt/a/b/" is "/opt/a/b" itself. The root
    // keeps its single "/".
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const fs::path parent = fs::path(trimmed).parent_path();
    std::error_code error;
    if (fs::is_directory(parent, error))
        return parent.string();
    // The grandparent is returned without checking that it exists.
    return parent.parent_path().string();
}

namespace {

// The path without its trailing "/" (the root stays "/").
std::string WithoutTrailingSlash(const std::string& folder)
{
    std::string path = WithTrailingSlash(folder);
    if (path.size() > 1)
        path.pop_back();
    return path;
}

// What stands at `path` itself, links not followed: "" for a real folder or nothing at all, else
// the words for what is there.
std::string NotAFolder(const std::string& path)
{
    struct stat info {};
    // lstat reports the path itself, not what a link points to. A failed lstat (nothing there)
    // counts as acceptable.
    if (::lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return {};
    if (S_ISLNK(info.st_mode)) {
        std::error_code error;
        // When reading the link fails, the error leaves an empty path, so the text ends after "a
        // link to ".
        return "a link to " + fs::read_symlink(path, error).string();
    }
    return "not a folder";
}

} // namespace

bool PackageManagedFolder(const std::string& folder, const std::string& recordFolder,
                          const std::string& packageDatabase)
{
    std::error_code error;
    const std::string packaged = ReadInstallRecord(recordFolder, kPackageLocationKey);
    // With the error_code overload, a missing path on either side gives false instead of throwing.
    if (!packaged.empty() && fs::equivalent(packaged, folder, error))
        return true;
    const std::string given = WithoutTrailingSlash(folder);
    // weakly_canonical resolves the links of the existing part, so a list line naming either the
    // given or the resolved spelling matches.
    const std::string resolved = WithoutTrailingSlash(fs::weakly_canonical(given, error).string());
    // A missing or unreadable database gives no entries, so the folder counts as not managed.
    for (const auto& entry : fs::directory_iterator(packageDatabase, error)) {
        if (entry.path().extension() != ".list")
            continue;
        std::ifstream list(entry.path());
        // Only whole-line equality counts, so a list entry for a file inside the folder does not
        // match.
        for (std::string line; std::getline(list, line);)
            if (line == given || line == resolved)
                return true;
    }
    return false;
}

void CheckInstallPlaces(const std::string& destination, const std::string& recordFolder, bool machineWide,
                        const std::string& packageDatabase)
{
    // The trailing "/" is removed so that lstat examines the destination entry itself; with the
    // slash, a link would be followed.
    const std::string folder = WithoutTrailingSlash(destination);
    if (const std::string found = NotAFolder(folder); !found.empty())
        throw EInstallPlaceError("The installation folder " + folder + " is " + found
                                 + ". Setup installs only into a real folder: remove the link or choose "
                                   "another folder, then run Setup again.");
    if (PackageManagedFolder(folder, recordFolder, packageDatabase))
        throw EInstallPlaceError("The folder " + folder
                                 + " belongs to the system's package manager (the Debian package). Setup does "
                                   "not write into it: choose another folder, or update that installation "
                                   "with the package manager.");
    // A per-user installation is checked only for the destination.
    if (!machineWide)
        return;
    const std::pair<const char*, std::string> shared[] = {
        {"The folder of the installation record ", WithoutTrailingSlash(recordFolder)},
        {"The shop's data folder ", WithoutTrailingSlash(SharedDataFolder(recordFolder))}};
    for (const auto& [what, place] : shared)
        if (const std::string found = NotAFolder(place); !found.empty())
            throw EInstallPlaceError(what + place + " is " + found
                                     + ". Setup does not follow it: remove it or put a real folder in its "
                                       "place, then run Setup again.");
}

std::optional<std::string> EarlierInstallation(const std::string& recordFolder, const std::string& programFiles,
                                               const std::string& packageDatabase)
{
    std::error_code error;
    const std::string recorded = ReadInstallLocation(recordFolder);
    // A recorded folder owned by the package manager is skipped, and the fallback location is
    // tried instead.
    if (!recorded.empty() && !PackageManagedFolder(recorded, recordFolder, packageDatabase)) {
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
    // Only the first occurrence counts. The version runs from just after the marker to the next
    // NUL, or to the end of the bytes; "...Version:1.2\0..." gives "1.2".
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
    // The package container is opened with the package key, not the installer's container key.
    TREFC package(packagePath, nullptr, PackageKey());
    return FileVersionOf(package.ReadEntry(kProgramFileName));
}

} // namespace zentova
