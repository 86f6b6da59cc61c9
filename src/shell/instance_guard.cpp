// The single-instance guard over lock files.
#include "shell/instance_guard.h"

#include "common/exception.h"
#include "shell/message_endpoint.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {

namespace {

// The length every guard name is cut to by ObjectName.
constexpr std::size_t kMaxObjectName = 260;
constexpr const char* kMarker = "THISPROGRAMID";

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string ObjectName(const char* prefix, const std::string& remainder)
{
    // The prefix comes first, so a long remainder loses its tail and the prefix is never cut.
    return (prefix + remainder).substr(0, kMaxObjectName);
}

// Opens (or makes) a guard file. A link there is not followed and anything but a plain file is
// refused: the handle written into the cell must not land in a file that a link points at.
int OpenFile(const std::string& path)
{
    // A new file is created with owner-only permissions; O_CLOEXEC keeps the descriptor, and so
    // its lock, out of programs this process starts.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EInOutError("Cannot open " + path + ": " + std::strerror(errno));
    struct stat info {};
    // fstat checks the file actually opened, not a path that could change after the open.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw EInOutError("Cannot open " + path + ": not a plain file");
    }
    return fd;
}

// Holds the guard's lock for one check.
class TLockHolder {
public:
    explicit TLockHolder(const std::string& path) : m_fd(OpenFile(path))
    {
        // Waits for the exclusive lock, retrying only when a signal interrupts the wait.
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // Closing the descriptor drops the flock, so the lock lasts as long as the holder, which is
    // one Check call.
    ~TLockHolder() { ::close(m_fd); }
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;

private:
    int m_fd;
};

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[512];
    off_t offset = 0;
    // pread reads from offset 0 whatever the file position is, in 512-byte pieces until it returns
    // 0 at the end or -1.
    for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, offset)) > 0; offset += n)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

} // namespace

std::string GuardIdentityRemainder(const std::string& identity)
{
    // Keeps letters and digits only; dashes, braces and spaces are dropped.
    std::string kept;
    std::copy_if(identity.begin(), identity.end(), std::back_inserter(kept),
                 [](unsigned char c) { return std::isalnum(c) != 0; });
    // The search is case-insensitive and only the first occurrence is erased: "aThisProgramIdb"
    // gives "ab".
    const auto marker = Lower(kept).find(Lower(kMarker));
    if (marker != std::string::npos)
        kept.erase(marker, std::strlen(kMarker));
    return kept;
}

TGuardNames MakeGuardNames(const std::string& identity)
{
    const std::string remainder = GuardIdentityRemainder(identity);
    // Each name is a fixed prefix followed by the same remainder, in the field order Activate,
    // Stop, Lock, Cell, so a different identity gives a different set of names.
    return {ObjectName("8E43A11714D84D7D99A095BF3CF758BE", remainder),
            ObjectName("F326903B6ED643DEA79D9F5BFEC2D8EB", remainder),
            ObjectName("0B18B76E492943FE97072DF38ED73BDA", remainder),
            ObjectName("8789854C059D4E0B86A76907CA2E3086", remainder)};
}

TInstanceGuard::TInstanceGuard(std::string folder, TGuardNames names)
    : m_folder(std::move(folder)), m_names(std::move(names))
{
}

// Drops the cell's lock when the guard goes away.
TInstanceGuard::~TInstanceGuard() { Release(); }

TInstanceGuard::TResult TInstanceGuard::Check(const std::string& ownHandle)
{
    // Holding the lock file makes Check run one at a time across processes, so a second copy
    // cannot find the cell held and read it before the first has written its handle.
    TLockHolder lock(m_folder + m_names.Lock);
    const int cell = OpenFile(m_folder + m_names.Cell);
    // A non-blocking try: if it fails, another process is taken to hold the cell and to be the
    // first instance.
    if (::flock(cell, LOCK_EX | LOCK_NB) != 0) {
        // The first instance lives and holds its cell; its handle is in it.
        const std::string firstHandle = ReadAll(cell);
        ::close(cell);
        // Sends the Activate name to the handle read from the cell, so the running copy is brought
        // forward.
        PostWindowMessage(firstHandle, {m_names.Activate, 0, "0"});
        return TResult::SecondInstance;
    }
    // Truncating first means a shorter handle leaves no tail of an earlier, longer one; a partial
    // write counts as a failure.
    if (::ftruncate(cell, 0) != 0
        || ::pwrite(cell, ownHandle.data(), ownHandle.size(), 0) != static_cast<ssize_t>(ownHandle.size())) {
        const int error = errno;
        ::close(cell);
        throw EInOutError("Cannot write " + m_folder + m_names.Cell + ": " + std::strerror(error));
    }
    // The cell descriptor stays open, and so locked, until Release or the end of the process; the
    // lock file is released when `lock` goes out of scope.
    m_cellFd = cell;
    return TResult::FirstInstance;
}

void TInstanceGuard::Release()
{
    // -1 marks no cell held, so a second Release, or the destructor after Release, does nothing.
    if (m_cellFd >= 0) {
        ::close(m_cellFd);
        m_cellFd = -1;
    }
}

} // namespace zentova
