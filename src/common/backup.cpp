// Taking one backup: a new folder named after the moment, the data files copied into it and
// made durable, then the marker; only then are older backups beyond the count removed, so a
// copy that fails never costs a good one.
#include "common/backup.h"

#include "common/compact_date_text.h"
#include "common/date_time.h"
#include "common/exception.h"
#include "common/file_routines.h"
#include "common/text_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

namespace zentova {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMaxBackupsBad = "MaxBackups must be greater than zero.";
constexpr const char* kDataFilePattern = "*.dynamic";
// The second copies of data files end so; they are not backed up.
constexpr const char* kSecondCopyEnding = "2.dynamic";
// A data file written in place while it was read is read again, this many times at most.
constexpr int kCopyAttempts = 3;
constexpr std::size_t kCopyBlock = 64 * 1024;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// A name this much after the clock still counts as taken now.
constexpr TDateTime kClockTolerance = 1000.0 / kMillisecondsPerDay;
constexpr const char* kBackupFailed = "The backup could not be completed and will be tried again at the next start: ";

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error)
{
    throw EInOutError(what + " " + path + ": " + std::strerror(error));
}

class TDescriptor {
public:
    TDescriptor(const std::string& path, int flags, const char* what, mode_t mode = 0)
        : m_fd(::open(path.c_str(), flags | O_CLOEXEC, mode)), m_path(path)
    {
        if (m_fd < 0)
            Fail(what, path, errno);
    }
    // Takes over an open descriptor.
    TDescriptor(int fd, const std::string& path) : m_fd(fd), m_path(path) {}
    ~TDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    int Fd() const { return m_fd; }
    void Sync() const
    {
        if (::fsync(m_fd) != 0)
            Fail("Cannot make durable", m_path, errno);
    }
    // Closes and reports a failed close (the last chance to hear of a failed write).
    void Close()
    {
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            Fail("Cannot close", m_path, errno);
    }

private:
    int m_fd;
    std::string m_path;
};

void SyncFolder(const std::string& folder)
{
    TDescriptor(folder, O_RDONLY | O_DIRECTORY, "Cannot open the folder").Sync();
}

struct stat Status(const TDescriptor& file, const std::string& path)
{
    struct stat status {};
    if (::fstat(file.Fd(), &status) != 0)
        Fail("Cannot read the state of", path, errno);
    return status;
}

bool SameContentState(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Copies the file's bytes until its end; returns how many.
std::uint64_t CopyBytes(const TDescriptor& from, const std::string& source, const TDescriptor& to,
                        const std::string& target)
{
    std::vector<char> block(kCopyBlock);
    std::uint64_t copied = 0;
    for (;;) {
        const ssize_t got = ::read(from.Fd(), block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail("Cannot read", source, errno);
        if (got == 0)
            return copied;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to.Fd(), block.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                Fail("Cannot write", target, errno);
            written += put;
        }
        copied += static_cast<std::uint64_t>(got);
    }
}

// Copies one data file with its modification time and makes the copy durable. The data files
// are replaced by renaming, so an open file keeps one whole version; a file written in place
// while it is read (an append) is read again until a pass sees it unchanged. A file deleted
// since it was listed has nothing left to copy.
void CopyDataFile(const std::string& source, const std::string& target)
{
    for (int attempt = 1;; ++attempt) {
        const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            return;
        if (fd < 0)
            Fail("Cannot open", source, errno);
        TDescriptor from(fd, source);
        const struct stat before = Status(from, source);
        TDescriptor to(target, O_WRONLY | O_CREAT | O_TRUNC, "Cannot create", 0666);
        const std::uint64_t copied = CopyBytes(from, source, to, target);
        const struct stat after = Status(from, source);
        const bool steady = !S_ISREG(after.st_mode)
            || (SameContentState(before, after) && copied == static_cast<std::uint64_t>(after.st_size));
        if (!steady && attempt < kCopyAttempts)
            continue;
        const struct timespec times[2] = {after.st_atim, after.st_mtim};
        ::futimens(to.Fd(), times);
        to.Sync();
        to.Close();
        return;
    }
}

std::string FileName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

bool HasMarker(const std::string& folder)
{
    std::error_code ignored;
    return fs::exists(folder + kBackupCompletedFile, ignored);
}

struct TBackupFolder {
    std::string path;
    TDateTime moment;
    bool complete;
    // Named after a moment still to come: taken while the clock stood ahead of where it is now.
    bool datedAhead;
};

// Every folder of the root with a backup name, complete or not, newest first. A copy dated
// ahead of the clock was taken before the clock was put back, so it is older than every copy
// dated up to now and comes after them; otherwise a wrong clock would make each new copy the
// "oldest" and cost the newest good ones.
std::vector<TBackupFolder> ListBackupFolders(const std::string& root)
{
    const std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    std::vector<std::string> names;
    GetDirList(base, names, TDescend::No, TPaths::Relative);
    const TDateTime now = Now();
    std::vector<TBackupFolder> backups;
    for (std::string& name : names) {
        name.pop_back();
        TDateTime moment = kNoDateTime;
        try {
            moment = StrToUniDateTime(name);
        } catch (const EConvertError&) {
            continue;
        }
        // Only names this writer gives: a folder of another name is not ours to count or delete.
        if (moment == kNoDateTime || UniDateTimeToStr(moment) != name)
            continue;
        const std::string path = base + name + "/";
        backups.push_back({path, moment, HasMarker(path), moment > now + kClockTolerance});
    }
    std::sort(backups.begin(), backups.end(), [](const TBackupFolder& a, const TBackupFolder& b) {
        if (a.datedAhead != b.datedAhead)
            return !a.datedAhead;
        return a.moment > b.moment;
    });
    return backups;
}

// Makes the folder for a copy taken at `moment`: its name is the moment's text, one
// millisecond later for every name already taken, so an existing backup is never written into.
std::string MakeBackupFolder(const std::string& root, TDateTime moment)
{
    for (;;) {
        const std::string folder = root + UniDateTimeToStr(moment) + "/";
        if (::mkdir(folder.c_str(), 0777) == 0)
            return folder;
        if (errno != EEXIST)
            Fail("Cannot create the backup folder", folder, errno);
        moment += 1.0 / kMillisecondsPerDay;
    }
}

void MakeMarker(const std::string& folder)
{
    TDescriptor marker(folder + kBackupCompletedFile, O_WRONLY | O_CREAT | O_TRUNC, "Cannot create", 0666);
    marker.Sync();
    marker.Close();
}

} // namespace

std::string BackupRoot(const std::string& dataFolder)
{
    return dataFolder + (dataFolder.empty() || dataFolder.back() == '/' ? "" : "/") + "backups/";
}

void GetSortedBackupDirList(const std::string& root, std::vector<std::string>& list)
{
    for (const TBackupFolder& backup : ListBackupFolders(root))
        if (backup.complete)
            list.push_back(backup.path);
}

TIncrementalBackupThread::TIncrementalBackupThread(int maxBackups, std::string dataFolder)
    : m_maxBackups(maxBackups), m_dataFolder(std::move(dataFolder))
{
    if (!m_dataFolder.empty() && m_dataFolder.back() != '/')
        m_dataFolder += '/';
}

void TIncrementalBackupThread::ExecuteX()
{
    DoBackup();
}

void TIncrementalBackupThread::DoBackup()
{
    m_completed = false;
    const std::string root = BackupRoot(m_dataFolder);
    std::string folder;
    try {
        std::error_code error;
        fs::create_directories(root, error);
        if (error)
            Fail("Cannot create the backup folder", root, error.value());
        folder = MakeBackupFolder(root, Now());
        CopyDataFiles(folder);
    } catch (const Exception& failure) {
        // A copy cut short (a full disk) only holds on to space the data files need.
        if (!folder.empty())
            DeleteDirectory(folder);
        throw EInOutError(kBackupFailed + failure.Message());
    }
    m_completed = true;
    RemoveOldBackups(root, folder);
}

void TIncrementalBackupThread::CopyDataFiles(const std::string& folder) const
{
    std::vector<std::string> files;
    WildCardsToFileList(m_dataFolder + kDataFilePattern, files);
    for (const std::string& file : files) {
        const std::string name = FileName(file);
        if (SubPos(kSecondCopyEnding, name) == 0)
            CopyDataFile(file, folder + name);
    }
    // The copies' names must be on the disk before the marker says they are all there.
    SyncFolder(folder);
    MakeMarker(folder);
    SyncFolder(folder);
    SyncFolder(BackupRoot(m_dataFolder));
}

void TIncrementalBackupThread::RemoveOldBackups(const std::string& root, const std::string& kept) const
{
    std::vector<std::string> complete;
    for (const TBackupFolder& backup : ListBackupFolders(root)) {
        if (backup.path == kept)
            continue;
        // A folder without its marker is a copy cut short (the program ended while it copied,
        // or its marker went away since): the copy just completed is newer, so it goes.
        if (!backup.complete || !HasMarker(backup.path))
            DeleteDirectory(backup.path);
        else
            complete.push_back(backup.path);
    }
    for (std::size_t i = static_cast<std::size_t>(m_maxBackups - 1); i < complete.size(); ++i)
        DeleteDirectory(complete[i]);
}

bool IncrementalBackup(int maxBackups, const std::string& dataFolder, const std::function<void()>& progress)
{
    if (maxBackups <= 0)
        throw Exception(kMaxBackupsBad);
    TIncrementalBackupThread thread(maxBackups, dataFolder);
    thread.Resume();
    auto lastProgress = std::chrono::steady_clock::now() - kProgressInterval;
    while (!thread.Finished()) {
        const auto now = std::chrono::steady_clock::now();
        if (progress && now - lastProgress >= kProgressInterval) {
            lastProgress = now;
            progress();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.WaitFor();
    return thread.Completed();
}

} // namespace zentova
