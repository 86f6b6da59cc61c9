// Link-free writing into the installation folder.
#include "installer/destination_folder.h"

#include "common/install_record.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {
namespace {

constexpr mode_t kFolderMode = 0755;
constexpr const char* kStagingSuffix = ".zentova-new";

// Creates `path` with the folders above it where missing. A folder made here is readable by
// everyone whatever the installer's umask, so that every login can run what is installed.
void CreateFolders(const std::string& path)
{
    std::string prefix;
    for (const std::string& part : PathParts(path)) {
        prefix += "/" + part;
        if (::mkdir(prefix.c_str(), kFolderMode) == 0)
            ::chmod(prefix.c_str(), kFolderMode);
        else if (errno != EEXIST)
            throw EInstallWriteError("Cannot create the folder " + prefix + ": " + std::strerror(errno));
    }
}

// Writes every byte; returns 0, or the error that stopped it.
int WriteAllTo(int handle, const std::string& bytes)
{
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t step = ::write(handle, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return errno;
        if (step == 0)
            return ENOSPC;
        written += static_cast<size_t>(step);
    }
    return 0;
}

} // namespace

std::vector<std::string> PathParts(const std::string& relativePath)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : relativePath + "/") {
        if (c != '/') {
            part += c;
            continue;
        }
        if (!part.empty())
            parts.push_back(part);
        part.clear();
    }
    return parts;
}

TDestinationFolder::TDestinationFolder(const std::string& destination) : m_path(WithTrailingSlash(destination))
{
    CreateFolders(m_path);
    m_root = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_root < 0)
        Fail("Cannot open the folder", m_path, errno);
}

TDestinationFolder::~TDestinationFolder()
{
    for (const TStaged& staged : m_staged)
        ::unlinkat(staged.folder, staged.temporary.c_str(), 0);
    for (const auto& [name, handle] : m_folders)
        if (handle != m_root)
            ::close(handle);
    if (m_root >= 0)
        ::close(m_root);
}

void TDestinationFolder::Fail(const std::string& what, const std::string& path, int error) const
{
    throw EInstallWriteError(what + " " + path + ": " + std::strerror(error));
}

int TDestinationFolder::OpenFolder(const std::string& relativeFolder)
{
    if (const auto found = m_folders.find(relativeFolder); found != m_folders.end())
        return found->second;
    int folder = m_root;
    std::string path = m_path;
    std::string key;
    for (const std::string& part : PathParts(relativeFolder)) {
        path += part + "/";
        key += part + "/";
        if (const auto found = m_folders.find(key); found != m_folders.end()) {
            folder = found->second;
            continue;
        }
        const bool made = ::mkdirat(folder, part.c_str(), kFolderMode) == 0;
        if (!made && errno != EEXIST)
            Fail("Cannot create the folder", path, errno);
        const int inner = ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            const int error = errno;
            struct stat info {};
            if (::fstatat(folder, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                throw EInstallWriteError("Refused to install into " + path + ": it is a link to another place. "
                                         "Remove the link and run Setup again.");
            Fail("Cannot open the folder", path, error);
        }
        if (made)
            ::fchmod(inner, kFolderMode);
        m_folders[key] = inner;
        folder = inner;
    }
    m_folders[relativeFolder] = folder;
    return folder;
}

void TDestinationFolder::Stage(const std::string& relativePath, const std::string& content, TFileKind kind)
{
    std::vector<std::string> parts = PathParts(relativePath);
    if (parts.empty())
        throw EInstallWriteError("No file name in " + relativePath);
    const std::string name = parts.back();
    parts.pop_back();
    std::string relativeFolder;
    for (const std::string& part : parts)
        relativeFolder += part + "/";
    const int folder = OpenFolder(relativeFolder);
    const std::string path = m_path + relativeFolder + name;

    struct stat existing {};
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode))
        throw EInstallWriteError("Cannot install the file " + path + ": a folder of that name is in the way.");

    // A temporary left by an installation that was stopped goes first; unlinkat removes a link
    // itself, and O_EXCL | O_NOFOLLOW never opens anything someone put there meanwhile.
    const std::string temporary = "." + name + kStagingSuffix;
    ::unlinkat(folder, temporary.c_str(), 0);
    const mode_t mode = kind == TFileKind::Program ? 0755 : 0644;
    const int handle = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (handle < 0)
        Fail("Cannot write the file", path, errno);
    m_staged.push_back({folder, name, temporary, path});
    int error = WriteAllTo(handle, content);
    if (error == 0 && (::fchmod(handle, mode) != 0 || ::fsync(handle) != 0))
        error = errno;
    if (error != 0) {
        ::close(handle);
        Fail("Cannot write the file", path, error);
    }
    if (::close(handle) != 0)
        Fail("Cannot write the file", path, errno);
}

bool TDestinationFolder::Commit(const std::function<bool()>& retry)
{
    while (!m_staged.empty()) {
        const TStaged& staged = m_staged.front();
        if (::renameat(staged.folder, staged.temporary.c_str(), staged.folder, staged.name.c_str()) != 0) {
            const int error = errno;
            if ((error == EBUSY || error == ETXTBSY) && retry && retry())
                continue;
            if (error == EBUSY || error == ETXTBSY)
                return false;
            Fail("Cannot replace the file", staged.path, error);
        }
        m_staged.erase(m_staged.begin());
    }
    for (const auto& [name, handle] : m_folders)
        ::fsync(handle);
    ::fsync(m_root);
    return true;
}

} // namespace zentova
