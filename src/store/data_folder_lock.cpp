// Taking the data folder's lock, and the line that names its holder.
#include "store/data_folder_lock.h"

#include "common/date_time.h"
#include "common/exception.h"
#include "common/folder_handle.h"
#include "store/damaged_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zentova {

namespace {

std::string ThisMachine()
{
    // The buffer starts zeroed and gethostname is given one byte less than its size, so even a
    // cut-off name still ends in a NUL; a failure gives "unknown" instead.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "unknown";
    return name;
}

// The holder's line: login, machine, process and the moment it took the lock, tab-separated.
std::string HolderLine()
{
    const TDateTimeParts now = DecodeDateTime(Now());
    char moment[32];
    // Year-month-day and hour:minute, with no seconds.
    std::snprintf(moment, sizeof moment, "%04d-%02d-%02d %02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute);
    return LoginName(::geteuid()) + "\t" + ThisMachine() + "\t" + std::to_string(::getpid()) + "\t" + moment + "\n";
}

// Turns a holder line back into words. It stops at the first line break, splits at the first three
// tabs and drops any other control character, extra tabs included, so a foreign file cannot add
// lines to the message. "waiter1\ttill2\t4242\tM" becomes "the login waiter1 on the machine till2
// (process 4242), since M".
std::string HolderText(const std::string& line)
{
    std::string fields[4];
    std::size_t field = 0;
    for (char c : line) {
        if (c == '\n')
            break;
        if (c == '\t' && field < 3)
            ++field;
        else if (static_cast<unsigned char>(c) >= ' ')
            fields[field] += c;
    }
    // An empty file, or a line with no login, names nobody in particular.
    if (fields[0].empty())
        return "another terminal";
    return "the login " + fields[0] + " on the machine " + fields[1] + " (process " + fields[2] + "), since " +
           fields[3];
}

std::string ReadHolder(int fd)
{
    char bytes[512] = {};
    // pread at offset 0 ignores the descriptor's position. At most 511 bytes are read, so the
    // buffer keeps its NUL. A failed or empty read gives "another terminal".
    const ssize_t got = ::pread(fd, bytes, sizeof bytes - 1, 0);
    return HolderText(got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string());
}

} // namespace

// Takes no lock: Take must be called.
TDataFolderLock::TDataFolderLock(std::string folder) : m_folder(std::move(folder)) {}

TDataFolderLock::~TDataFolderLock()
{
    Release();
}

void TDataFolderLock::Release()
{
    // Closing the descriptor drops the flock. Since m_fd is then -1, calling this again does
    // nothing.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

TDataFolderLock::TResult TDataFolderLock::Take()
{
    // Drops a lock this object already holds, so a second Take does not leave two descriptors
    // open.
    Release();
    const TFolderHandle folder(m_folder);
    const std::string path = folder.Path() + kDataFolderLockFile;
    // Each continue below starts over with whatever file now stands at the name. After 16 attempts
    // the lock file counts as one that keeps being replaced.
    for (int attempt = 0; attempt < 16; ++attempt) {
        int fd = folder.Open(kDataFolderLockFile, O_RDWR | O_CREAT);
        // A lock file this login may only read still locks, and still names its holder.
        if (fd < 0 && errno == EACCES)
            fd = folder.Open(kDataFolderLockFile, O_RDONLY);
        // These errors are taken to mean that something other than a plain file stands at the
        // name. It is moved aside, and the next attempt makes a fresh file.
        if (fd < 0 && (errno == ELOOP || errno == EMLINK || errno == EISDIR || errno == ENXIO)) {
            const std::string problem = EntryProblemText(errno);
            TellDamage("The data folder's lock file \"" + path + "\" was not a file (" + problem +
                       "). It was put aside as \"" + MoveDamagedFile(path) + "\" without being followed.");
            continue;
        }
        if (fd < 0)
            throw EInOutError("Cannot open the data folder's lock file \"" + path + "\": " + EntryProblemText(errno));
        // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for its
        // holder to end.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                // The holder is read before closing, because pread needs the open descriptor.
                m_holder = ReadHolder(fd);
                ::close(fd);
                return TResult::HeldByAnother;
            }
            // Only errors that mean "no lock support here" fall through and count as taken. Every
            // other lock failure throws.
            if (error != ENOLCK && error != EOPNOTSUPP && error != ENOSYS) {
                ::close(fd);
                throw EInOutError("Cannot lock the data folder's lock file \"" + path + "\": " + EntryProblemText(error));
            }
            TellDamage("The data folder \"" + folder.Path() + "\" lies on a file system that keeps no locks, so this "
                       "terminal cannot make sure that it is the only server or standalone terminal using it. Start "
                       "every other terminal on this data as a client terminal.");
        }
        // The file locked must still be the one at the name: one put aside or replaced
        // meanwhile would be a lock nobody else looks at.
        struct stat opened {};
        struct stat entry {};
        // The same inode on the same device proves that the descriptor still refers to the file at
        // the name.
        if (::fstat(fd, &opened) != 0 || !folder.EntryStatus(kDataFolderLockFile, entry) ||
            opened.st_ino != entry.st_ino || opened.st_dev != entry.st_dev) {
            ::close(fd);
            continue;
        }
        const std::string line = HolderLine();
        // The old holder's line is cut first, so a shorter new line leaves no tail. A failed write
        // is ignored: the lock still holds, it just names nobody.
        if (::ftruncate(fd, 0) == 0)
            (void)!::pwrite(fd, line.data(), line.size(), 0);
        // m_fd is set only after every check passes, so Held means a locked file that is still the
        // one at the name.
        m_fd = fd;
        m_holder.clear();
        return TResult::Taken;
    }
    throw EInOutError("Cannot lock the data folder's lock file \"" + path + "\": it keeps being replaced");
}

std::string DataFolderRefusalText(const std::string& folder, const std::string& holder)
{
    return "The data folder \"" + folder + "\" is already in use by the server or standalone terminal of " + holder +
           ". Only one server or standalone terminal may keep a data folder, or two sales would get the same number "
           "and stock would be lost. To sell on this machine at the same time, start it as a client terminal of "
           "that terminal (the program with the argument \"client\", and that terminal's address as the server in "
           "the settings), or close that terminal first.";
}

} // namespace zentova
