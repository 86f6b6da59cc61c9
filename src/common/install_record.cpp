// Reading and writing the installation record.
#include "common/install_record.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {
namespace {

// An unset variable and an empty one both fall back; either result goes through WithTrailingSlash.
std::string FromEnvironment(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return WithTrailingSlash(value && *value ? value : fallback);
}

// $XDG_DATA_HOME, else ~/.local/share.
std::string UserDataFolder()
{
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return WithTrailingSlash(data);
    std::string home;
    // HOME first, then the password entry of the effective user; with neither, home stays empty
    // and the result is "/.local/share/".
    if (const char* value = std::getenv("HOME"); value && *value)
        home = value;
    else if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    return WithTrailingSlash(home) + ".local/share/";
}

} // namespace

std::string WithTrailingSlash(std::string folder)
{
    // Trailing slashes are stripped down to one character, so "a//" becomes "a/", "///" stays "/"
    // and "" becomes "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != "/")
        folder += '/';
    return folder;
}

bool MachineWideInstall()
{
    // Decided by the effective user id, not the real one.
    return ::geteuid() == 0;
}

std::string MachineRecordFolder()
{
    return FromEnvironment("ZENTOVA_INSTALL_RECORDS", "/var/lib/zentova/");
}

std::string InstallRecordFolder()
{
    // The environment override applies to root too; for root this then equals MachineRecordFolder.
    return FromEnvironment("ZENTOVA_INSTALL_RECORDS",
                           MachineWideInstall() ? "/var/lib/zentova/" : UserDataFolder() + "zentova/");
}

std::string ProgramFilesFolder()
{
    return FromEnvironment("ZENTOVA_PROGRAM_FILES", MachineWideInstall() ? "/opt/" : UserDataFolder());
}

std::string SharedDataFolder(const std::string& recordFolder)
{
    return WithTrailingSlash(recordFolder) + "dynamic/";
}

std::string ReadInstallRecord(const std::string& recordFolder, const std::string& key)
{
    std::ifstream file(WithTrailingSlash(recordFolder) + kInstallRecordName);
    const std::string prefix = key + "=";
    // The prefix includes "=", so a key matches only itself and not a longer key that starts with
    // it; the first matching line wins, and a missing file gives no lines.
    for (std::string line; std::getline(file, line);)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return {};
}

std::string ReadInstallLocation(const std::string& recordFolder)
{
    return ReadInstallRecord(recordFolder, kInstallLocationKey);
}

std::string RecordedDataFolder(const std::string& recordFolder, const std::string& programFolder)
{
    namespace fs = std::filesystem;
    const auto names = [&](const char* key) {
        const std::string recorded = ReadInstallRecord(recordFolder, key);
        std::error_code error;
        // equivalent compares the files the paths resolve to, so spellings such as a trailing
        // slash do not matter; with the error_code overload a path that does not exist gives false
        // instead of throwing.
        return !recorded.empty() && fs::equivalent(recorded, programFolder, error);
    };
    if (!names(kInstallLocationKey) && !names(kPackageLocationKey))
        return {};
    const std::string data = ReadInstallRecord(recordFolder, kDataLocationKey);
    return data.empty() ? data : WithTrailingSlash(data);
}

void WriteInstallLocation(const std::string& recordFolder, const std::string& installFolder,
                          const std::string& dataFolder)
{
    namespace fs = std::filesystem;
    const std::string folder = WithTrailingSlash(recordFolder);
    std::error_code error;
    // create_directories reports true only when it made the folder, so an existing folder keeps
    // its permissions.
    if (fs::create_directories(folder, error))
        ::chmod(folder.c_str(), 0755);
    const std::string target = folder + kInstallRecordName;
    // The lines of the other installation stay as they are.
    std::string kept;
    {
        std::ifstream current(target);
        // Old InstallLocation and DataLocation lines and empty lines are dropped; the new lines
        // are written first, above the kept ones.
        for (std::string line; std::getline(current, line);)
            if (line.rfind(std::string(kInstallLocationKey) + "=", 0) != 0
                && line.rfind(std::string(kDataLocationKey) + "=", 0) != 0 && !line.empty())
                kept += line + '\n';
    }
    const std::string temporary = target + ".new";
    std::remove(temporary.c_str());
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << kInstallLocationKey << '=' << WithTrailingSlash(installFolder) << '\n';
        if (!dataFolder.empty())
            file << kDataLocationKey << '=' << WithTrailingSlash(dataFolder) << '\n';
        file << kept;
        file.flush();
        // The flush makes write errors show in the stream state before the file is closed.
        if (!file)
            throw std::runtime_error("Cannot write the installation record " + target);
    }
    ::chmod(temporary.c_str(), 0644);
    // The permissions are set before the rename, so the record never appears under its name with
    // other ones; on failure the temporary is removed and the old record stays as it was.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("Cannot write the installation record " + target);
    }
}

} // namespace zentova
