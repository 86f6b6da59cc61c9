// Removing a folder of the user's program shortcuts.
#include "unpack/folder_remover.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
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

namespace {

// The mount that an entry of an open folder (or, for "", the folder itself) belongs to, as the
// kernel reports it; 0 when it does not.
uint64_t MountId(int folderFd, const char* name)
{
    struct statx info {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(folderFd, name, flags, STATX_MNT_ID, &info) == 0 && (info.stx_mask & STATX_MNT_ID))
        return info.stx_mnt_id;
    return 0;
}

// The mount points the kernel lists for this process (/proc/self/mountinfo), for kernels that
// give no mount ids; "\040" and the other escapes of the list are undone.
std::vector<std::string> MountPoints()
{
    std::vector<std::string> points;
    std::ifstream list("/proc/self/mountinfo");
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        std::string unescaped;
        for (size_t k = 0; k < point.size(); ++k) {
            if (point[k] == '\\' && k + 3 < point.size()) {
                unescaped += static_cast<char>(std::stoi(point.substr(k + 1, 3), nullptr, 8));
                k += 3;
            } else {
                unescaped += point[k];
            }
        }
        points.push_back(unescaped);
    }
    return points;
}

// What the removal must stay on: the file system and the mount of the folder it started in.
// Comparing devices alone misses a folder bound from the same disk.
struct TStartMount {
    dev_t device;
    uint64_t mountId; // 0: the kernel gives none, the mount list is asked instead
};

// True when the folder entry `name` of the open folder (for "", the folder itself) is another
// file system or a mount of its own.
bool IsMounted(int folderFd, const char* name, const std::string& path, const TStartMount& start)
{
    struct stat info {};
    const int flags = AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH);
    if (::fstatat(folderFd, name, &info, flags) != 0 || info.st_dev != start.device)
        return true;
    if (start.mountId != 0)
        return MountId(folderFd, name) != start.mountId;
    const fs::path absolute = fs::absolute(path).lexically_normal();
    for (const std::string& point : MountPoints())
        if (fs::path(point) == absolute)
            return true;
    return false;
}

// Deletes the folder `name` inside the open folder `parentFd` with everything in it, depth first;
// `path` names it in messages. Nothing is followed through a link, and a folder mounted inside
// (another file system, or a folder bound there) is left alone with what it holds, so removing a
// shortcut folder can never reach into what is mounted there. A file that will not go is
// skipped; the removal of its folder then reports it.
void DeleteTree(int parentFd, const std::string& name, const std::string& path, const TStartMount& start)
{
    if (IsMounted(parentFd, name.c_str(), path, start))
        Fail("Cannot remove folder", path, EXDEV);
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        Fail("Cannot remove folder", path, errno == ELOOP ? ENOTDIR : errno);
    // The folder opened must still be the one checked: nothing mounted meanwhile.
    if (IsMounted(fd, "", path, start)) {
        ::close(fd);
        Fail("Cannot remove folder", path, EXDEV);
    }
    std::vector<std::string> folders;
    std::vector<std::string> others;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        Fail("Cannot remove folder", path, errno);
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            if (!IsMounted(fd, entry->d_name, path + "/" + entryName, start))
                folders.push_back(entryName);
        } else if (S_ISLNK(info.st_mode) || (info.st_mode & S_IWUSR)) {
            others.push_back(entryName); // read-only files are not forced
        }
    }
    try {
        for (const std::string& sub : folders)
            DeleteTree(fd, sub, path + "/" + sub, start);
    } catch (...) {
        ::closedir(listing);
        throw;
    }
    for (const std::string& other : others)
        ::unlinkat(fd, other.c_str(), 0);
    ::closedir(listing);
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0)
        Fail("Cannot remove folder", path, errno);
}

} // namespace

namespace remover {

void DeleteDirectory(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        Fail("Cannot remove folder", path, errno);
    if (!S_ISDIR(info.st_mode))
        Fail("Cannot remove folder", path, ENOTDIR);
    const fs::path asPath(path);
    const std::string parent = asPath.has_parent_path() ? asPath.parent_path().string() : std::string(".");
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        Fail("Cannot remove folder", path, errno);
    // The folder is removed on the file system and mount of the folder it lies in: a target that
    // is itself a mount point is not entered either.
    struct stat parentInfo {};
    ::fstat(parentFd, &parentInfo);
    const TStartMount start{parentInfo.st_dev, MountId(parentFd, "")};
    try {
        DeleteTree(parentFd, asPath.filename().string(), path, start);
    } catch (...) {
        ::close(parentFd);
        throw;
    }
    ::close(parentFd);
}

} // namespace remover

int RunRemover(const std::string& startMenu, const std::vector<std::string>& arguments, std::ostream& errors)
{
    if (arguments.empty())
        return 0;
    try {
        const std::string target = RemoverTarget(startMenu, arguments.front());
        remover::DeleteDirectory(target.substr(0, target.size() - 1));
        return 0;
    } catch (const EFolderRemoveError& error) {
        errors << "remover: " << error.what() << '\n';
        return 1;
    }
}

} // namespace zentova
