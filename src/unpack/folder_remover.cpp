// Removing a folder of the user's program shortcuts.
#include "unpack/folder_remover.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {

namespace fs = std::filesystem;

namespace {

std::string WithSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error)
{
    throw EFolderRemoveError(what + " " + path + ": " + std::strerror(error));
}

bool IsInside(const fs::path& path, const fs::path& folder)
{
    auto inner = path.begin();
    for (auto outer = folder.begin(); outer != folder.end(); ++outer, ++inner) {
        if (outer->empty())
            continue; // the trailing separator of a folder
        if (inner == path.end() || *inner != *outer)
            return false;
    }
    return true;
}

} // namespace

std::string StartMenuFolder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return WithSeparator(data) + "applications/";
    return WithSeparator(HomeFolder()) + ".local/share/applications/";
}

std::string RemoverTarget(const std::string& startMenu, const std::string& name)
{
    std::string relative = name;
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    if (relative.empty() || relative.front() == '/')
        throw EFolderRemoveError("Not a folder inside the Start menu: " + name);
    std::string cleaned;
    for (const auto& part : fs::path(relative)) {
        const std::string text = part.string();
        if (text.empty())
            continue; // a doubled or trailing separator
        if (text == "." || text == "..")
            throw EFolderRemoveError("Not a folder inside the Start menu: " + name);
        cleaned += text + "/";
    }
    if (cleaned.empty())
        throw EFolderRemoveError("Not a folder inside the Start menu: " + name);

    // The folders above the target must not lead elsewhere through a link; the target itself is
    // checked as it is removed.
    const std::string target = WithSeparator(startMenu) + cleaned;
    std::error_code error;
    const fs::path menu = fs::weakly_canonical(startMenu, error);
    const fs::path parent = fs::weakly_canonical(fs::path(target.substr(0, target.size() - 1)).parent_path(), error);
    if (!IsInside(parent, menu))
        throw EFolderRemoveError("Not a folder inside the Start menu: " + name);
    return target;
}

void DeleteDirectory(const std::string& folder)
{
    const std::string base = WithSeparator(folder);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        Fail("Cannot remove folder", folder, errno);
    if (!S_ISDIR(info.st_mode))
        Fail("Cannot remove folder", folder, ENOTDIR);

    std::vector<std::string> folders;
    std::vector<std::pair<std::string, bool>> others; // path, read-only
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = base + name;
            struct stat entryInfo {};
            if (::lstat(path.c_str(), &entryInfo) != 0)
                continue;
            if (S_ISDIR(entryInfo.st_mode))
                folders.push_back(path);
            else
                others.emplace_back(path, !S_ISLNK(entryInfo.st_mode) && !(entryInfo.st_mode & S_IWUSR));
        }
        ::closedir(listing);
    }
    for (const std::string& sub : folders)
        DeleteDirectory(sub);
    // A file that will not go is skipped; the folder's own removal then reports it.
    for (const auto& [path, readOnly] : others)
        if (!readOnly)
            ::unlink(path.c_str());
    if (::rmdir(folder.c_str()) != 0)
        Fail("Cannot remove folder", folder, errno);
}

int RunRemover(const std::string& startMenu, const std::vector<std::string>& arguments, std::ostream& errors)
{
    if (arguments.empty())
        return 0;
    try {
        const std::string target = RemoverTarget(startMenu, arguments.front());
        DeleteDirectory(target.substr(0, target.size() - 1));
        return 0;
    } catch (const EFolderRemoveError& error) {
        errors << "remover: " << error.what() << '\n';
        return 1;
    }
}

} // namespace zentova
