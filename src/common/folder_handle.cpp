// Entries of an open folder by their own names, over openat and its relatives.
#include "common/folder_handle.h"

#include "common/file_routines.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace zentova {

namespace {

// The reason an entry that is not an ordinary file with one name is refused, or 0.
int IrregularEntry(const struct stat& status)
{
    // A link is checked first, so it is refused as a link whatever it points to; an ordinary file
    // with st_nlink 2 gives EMLINK.
    if (S_ISLNK(status.st_mode))
        return ELOOP;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (!S_ISREG(status.st_mode))
        return ENXIO;
    return status.st_nlink > 1 ? EMLINK : 0;
}

} // namespace

// The path keeps the name as given, with one "/" added: "" becomes "./" and "data" becomes
// "data/".
TFolderHandle::TFolderHandle(const std::string& folder) : m_path(WithSeparator(folder.empty() ? "." : folder))
{
    m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        m_error = errno;
}

TFolderHandle TFolderHandle::ForFile(const std::string& path, std::string& name)
{
    // "data/x" gives folder "data" and name "x", "/x" gives "/", and a bare "x" gives the current
    // folder.
    const auto slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash == std::string::npos)
        return TFolderHandle(".");
    return TFolderHandle(slash == 0 ? "/" : path.substr(0, slash));
}

TFolderHandle::~TFolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left at -1, so its destructor closes nothing.
TFolderHandle::TFolderHandle(TFolderHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error), m_path(std::move(other.m_path))
{
}

TFolderHandle& TFolderHandle::operator=(TFolderHandle&& other) noexcept
{
    // Without this check, self-assignment would close the descriptor it then keeps.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_path = std::move(other.m_path);
    }
    return *this;
}

int TFolderHandle::Open(const std::string& name, int flags, mode_t mode) const
{
    if (m_fd < 0) {
        // A closed handle reports why its open failed, or EBADF when there is no reason.
        errno = m_error ? m_error : EBADF;
        return -1;
    }
    // The caller's O_CREAT, O_EXCL and O_TRUNC are kept out of the base flags and applied per
    // attempt.
    const bool create = (flags & O_CREAT) != 0;
    const bool exclusive = create && (flags & O_EXCL) != 0;
    const bool truncate = (flags & O_TRUNC) != 0;
    // Truncation waits until the entry is known to be ours; the open never waits on a pipe.
    const int base = (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // Each attempt looks at the entry, then opens it as that look allows; if the entry appears or
    // vanishes in between, the attempt repeats, and after 16 attempts EEXIST is reported.
    for (int attempt = 0; attempt < 16; ++attempt) {
        struct stat entry {};
        bool present = false;
        // With O_EXCL nothing is looked at: the exclusive create fails with EEXIST on any entry, a
        // link included, and that failure is not retried.
        if (!exclusive) {
            present = EntryStatus(name, entry);
            // A missing entry without O_CREAT, or any other lookup failure, returns with the
            // lookup's errno.
            if (!present && (errno != ENOENT || !create))
                return -1;
            if (present && IrregularEntry(entry) != 0) {
                errno = IrregularEntry(entry);
                return -1;
            }
        }
        int fd = -1;
        bool created = false;
        if (present) {
            fd = ::openat(m_fd, name.c_str(), base);
            // The entry vanished after the look; with O_CREAT the next attempt creates it.
            if (fd < 0 && errno == ENOENT && create)
                continue;
        } else {
            fd = ::openat(m_fd, name.c_str(), base | O_CREAT | O_EXCL, mode);
            // Another process made the entry after the look; the next attempt inspects it.
            if (fd < 0 && errno == EEXIST && !exclusive)
                continue;
            created = fd >= 0;
        }
        if (fd < 0)
            return -1;
        struct stat opened {};
        // The opened file is checked again, since the entry may have been swapped between the look
        // and the open.
        int problem = ::fstat(fd, &opened) != 0 ? errno : IrregularEntry(opened);
        const int status = problem == 0 ? ::fcntl(fd, F_GETFL) : -1;
        // O_NONBLOCK only serves the open; clearing it makes later reads and writes wait as usual.
        if (problem == 0 && (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0))
            problem = errno;
        // A file just made is empty, so only an existing file is truncated, and only after it has
        // passed the checks.
        if (problem == 0 && truncate && !created && ::ftruncate(fd, 0) != 0)
            problem = errno;
        if (problem != 0) {
            ::close(fd);
            errno = problem;
            return -1;
        }
        // Only new files are given group rights; an existing file keeps its mode.
        if (created)
            ShareWithGroup(*this, fd);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

bool TFolderHandle::Exists(const std::string& name) const
{
    struct stat status {};
    return EntryStatus(name, status);
}

bool TFolderHandle::EntryStatus(const std::string& name, struct stat& status) const
{
    if (m_fd < 0) {
        errno = m_error ? m_error : EBADF;
        return false;
    }
    // AT_SYMLINK_NOFOLLOW describes a link itself, so a dangling link still counts as present.
    return ::fstatat(m_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool TFolderHandle::Rename(const std::string& from, const std::string& to) const
{
    return ::renameat(m_fd, from.c_str(), m_fd, to.c_str()) == 0;
}

bool TFolderHandle::RenameIfFree(const std::string& from, const std::string& to) const
{
    if (::renameat2(m_fd, from.c_str(), m_fd, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Any other error is the answer, EEXIST included.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link and an unlink give the same
    // guarantee (the link fails on an existing name), except for folders.
    if (::linkat(m_fd, from.c_str(), m_fd, to.c_str(), 0) != 0)
        return false;
    // Dropping the old name completes the move; the result is that of the unlink.
    return ::unlinkat(m_fd, from.c_str(), 0) == 0;
}

bool TFolderHandle::Remove(const std::string& name) const
{
    return ::unlinkat(m_fd, name.c_str(), 0) == 0;
}

TFolderHandle TFolderHandle::MakeFolder(const std::string& name) const
{
    // mkdirat fails on any existing entry, a link included; SubFolder then opens the new folder
    // and refuses a link.
    if (m_fd >= 0 && ::mkdirat(m_fd, name.c_str(), 0777) == 0) {
        TFolderHandle made = SubFolder(name);
        if (made.IsOpen() && SharedWithGroup()) {
            struct stat status {};
            if (::fstat(made.m_fd, &status) == 0)
                ::fchmod(made.m_fd, (status.st_mode & 07777) | S_IRWXG);
        }
        return made;
    }
    TFolderHandle failed;
    // The closed result still carries the intended path for messages.
    failed.m_error = m_fd < 0 ? EBADF : errno;
    failed.m_path = m_path + name + "/";
    return failed;
}

TFolderHandle TFolderHandle::SubFolder(const std::string& name) const
{
    TFolderHandle sub;
    sub.m_path = m_path + name + "/";
    // O_NOFOLLOW makes a link at `name` fail with ELOOP, and O_DIRECTORY makes anything but a
    // folder fail.
    sub.m_fd = m_fd < 0 ? -1 : ::openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub.m_fd < 0)
        sub.m_error = m_fd < 0 ? EBADF : errno;
    return sub;
}

void TFolderHandle::Sync() const
{
    if (m_fd >= 0)
        ::fsync(m_fd);
}

bool TFolderHandle::SharedWithGroup() const
{
    struct stat status {};
    // Only the folder's group write bit decides.
    return m_fd >= 0 && ::fstat(m_fd, &status) == 0 && (status.st_mode & S_IWGRP) != 0;
}

std::string EntryProblemText(int error)
{
    switch (error) {
    case ELOOP:
        return "it is a link, and a data file is never opened through a link";
    case EMLINK:
        return "it is a second name (a hard link) of a file elsewhere, and a data file is never opened through a link";
    case EISDIR:
        return "it is a folder, not a file";
    case ENXIO:
        return "it is a device or another special file, not a file";
    default:
        // Other codes get the system's own text.
        return std::strerror(error);
    }
}

void ShareWithGroup(const TFolderHandle& folder, int fd)
{
    if (!folder.SharedWithGroup())
        return;
    struct stat status {};
    // Changes the mode only when a group bit is missing, keeping every other permission bit.
    if (::fstat(fd, &status) == 0 && (status.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        ::fchmod(fd, (status.st_mode & 07777) | S_IRGRP | S_IWGRP);
}

} // namespace zentova
