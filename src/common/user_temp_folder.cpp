// The per-user temporary folder and fresh folders inside it.
#include "common/user_temp_folder.h"

#include "common/exception.h"
#include "common/file_routines.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {

namespace fs = std::filesystem;

namespace {

// The login name with everything but ASCII letters and digits removed.
std::string UserNamePart()
{
    std::string name;
    // The effective user's password entry is tried first, then $USER. With neither, the name is
    // empty and the folder is plain "ZENTOVACC".
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        name = entry->pw_name;
    else if (const char* user = std::getenv("USER"))
        name = user;
    std::string kept;
    // Every other byte is dropped, so "a.b-2" becomes "ab2".
    for (char c : name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            kept += c;
    return kept;
}

std::string SystemTempBase()
{
    std::error_code error;
    const auto base = fs::temp_directory_path(error);
    // A failed lookup falls back to "/tmp/".
    return error ? std::string("/tmp/") : WithSeparator(base.string());
}

} // namespace

bool MakePrivateFolder(const std::string& folder)
{
    std::string path = folder;
    // Trailing slashes are stripped so mkdir and lstat act on the folder itself; a lone "/" is
    // kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::error_code error;
    // Errors here are ignored; the mkdir below reports what matters.
    fs::create_directories(fs::path(path).parent_path(), error);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat does not follow links, so a link to a folder fails S_ISDIR. A folder owned by another
    // user fails too.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // chmod runs only when group or others may write; a folder that is already private passes
    // untouched.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

std::string PerUserTempFolder(const std::string& programDir, const std::string& tempBase)
{
    const std::string userPart = "ZENTOVACC" + UserNamePart();
    const std::string base = tempBase.empty() ? SystemTempBase() : WithSeparator(tempBase);
    if (MakePrivateFolder(base + userPart))
        return base + userPart + "/";
    const std::string fallback = WithSeparator(programDir) + "temp/" + userPart;
    // The program's own folder is tried only when the temporary base is refused.
    if (MakePrivateFolder(fallback))
        return fallback + "/";
    throw EInOutError(kTempFolderFailure);
}

std::string MakeUnusedFolder(const std::string& parent, const std::function<std::string()>& nameSource)
{
    const std::string base = WithSeparator(parent);
    for (;;) {
        const std::string folder = base + nameSource();
        if (::mkdir(folder.c_str(), 0700) == 0)
            return folder + "/";
        // EEXIST draws another name; any other mkdir failure ends the loop with an exception.
        if (errno != EEXIST)
            throw EInOutError(kTempFolderFailure);
    }
}

} // namespace zentova
