// Taking one backup: a new folder named after the moment, the data files copied into it and
// made durable, then the marker; only then are older backups beyond the count removed, so a
// copy that fails never costs a good one.
#include "common/backup.h"

#include "common/compact_date_text.h"
#include "common/date_time.h"
#include "common/exception.h"
#include "common/file_routines.h"
#include "common/folder_handle.h"
#include "common/text_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace zentova {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBackupFolderName = "backups";

std::mutex g_fileHookLock;
TBackupFileHook g_fileHook;

void CallFileHook(const std::string& name)
{
    TBackupFileHook hook;
    {
        std::lock_guard lock(g_fileHookLock);
        hook = g_fileHook;
    }
    if (hook)
        hook(name);
}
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

// Copies one data file with its mode and modification time and makes the copy durable. Only an
// ordinary file of the data folder with one name is copied, opened by its own name: a link, a
// second name of a file elsewhere, a folder or a device is no data file and is passed over, and
// so is a file this login may not read (the start-up check names each to the staff), so nothing
// outside the folder is ever read into a backup and one file's rights cost no backup.
// The copy is made exclusively in the new backup folder, so nothing planted there is written
// through. The data files are replaced by renaming, so an open file keeps one whole version; a
// file written in place while it is read (an append) is read again until a pass sees it
// unchanged. A file deleted since it was listed has nothing left to copy.
void CopyDataFile(const TFolderHandle& data, const std::string& name, const TFolderHandle& backup)
{
    const std::string source = data.Path() + name;
    const std::string target = backup.Path() + name;
    std::unique_ptr<TDescriptor> to;
    for (int attempt = 1;; ++attempt) {
        const int fd = data.Open(name, O_RDONLY);
        if (fd < 0 && (errno == ENOENT || errno == ELOOP || errno == EMLINK || errno == EISDIR || errno == ENXIO ||
                       errno == EACCES))
            return;
        if (fd < 0)
            Fail("Cannot open", source, errno);
        TDescriptor from(fd, source);
        const struct stat before = Status(from, source);
        if (!to) {
            const int made = backup.Open(name, O_WRONLY | O_CREAT | O_EXCL, before.st_mode & 0666);
            if (made < 0)
                Fail("Cannot create", target, errno);
            to = std::make_unique<TDescriptor>(made, target);
            // The copy is readable by no more logins than the file itself.
            ::fchmod(made, before.st_mode & 0666);
            ::fchown(made, static_cast<uid_t>(-1), before.st_gid);
        } else if (::ftruncate(to->Fd(), 0) != 0 || ::lseek(to->Fd(), 0, SEEK_SET) != 0) {
            Fail("Cannot write", target, errno);
        }
        const std::uint64_t copied = CopyBytes(from, source, *to, target);
        const struct stat after = Status(from, source);
        const bool steady = SameContentState(before, after) && copied == static_cast<std::uint64_t>(after.st_size);
        if (!steady && attempt < kCopyAttempts)
            continue;
        const struct timespec times[2] = {after.st_atim, after.st_mtim};
        ::futimens(to->Fd(), times);
        to->Sync();
        to->Close();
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
    return fs::is_regular_file(fs::symlink_status(folder + kBackupCompletedFile, ignored));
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
TFolderHandle MakeBackupFolder(const TFolderHandle& root, TDateTime moment)
{
    for (;;) {
        TFolderHandle folder = root.MakeFolder(UniDateTimeToStr(moment));
        if (folder.IsOpen())
            return folder;
        if (folder.Error() != EEXIST)
            Fail("Cannot create the backup folder", folder.Path(), folder.Error());
        moment += 1.0 / kMillisecondsPerDay;
    }
}

void MakeMarker(const TFolderHandle& folder)
{
    const int fd = folder.Open(kBackupCompletedFile, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0)
        Fail("Cannot create", folder.Path() + kBackupCompletedFile, errno);
    TDescriptor marker(fd, folder.Path() + kBackupCompletedFile);
    marker.Sync();
    marker.Close();
}

// The backup root, made when missing; a link or anything else standing at its name is refused.
TFolderHandle OpenBackupRoot(const TFolderHandle& data, const std::string& root)
{
    TFolderHandle opened = data.SubFolder(kBackupFolderName);
    if (!opened.IsOpen() && opened.Error() == ENOENT)
        opened = data.MakeFolder(kBackupFolderName);
    if (!opened.IsOpen() && opened.Error() == EEXIST)
        opened = data.SubFolder(kBackupFolderName);
    if (!opened.IsOpen()) {
        struct stat entry {};
        const int error = !data.EntryStatus(kBackupFolderName, entry) ? opened.Error()
                          : S_ISLNK(entry.st_mode)                   ? ELOOP
                          : S_ISDIR(entry.st_mode)                   ? opened.Error()
                                                                     : ENXIO;
        throw EInOutError("Cannot create the backup folder " + root + ": " + EntryProblemText(error));
    }
    return opened;
}

} // namespace

void SetBackupFileHook(TBackupFileHook hook)
{
    std::lock_guard lock(g_fileHookLock);
    g_fileHook = std::move(hook);
}

std::string BackupRoot(const std::string& dataFolder)
{
    return dataFolder + (dataFolder.empty() || dataFolder.back() == '/' ? "" : "/") + kBackupFolderName + "/";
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
        const TFolderHandle data(m_dataFolder);
        if (!data.IsOpen())
            Fail("Cannot open the data folder", m_dataFolder, data.Error());
        const TFolderHandle rootHandle = OpenBackupRoot(data, root);
        const TFolderHandle backup = MakeBackupFolder(rootHandle, Now());
        folder = backup.Path();
        CopyDataFiles(data, backup);
        rootHandle.Sync();
    } catch (const Exception& failure) {
        // A copy cut short (a full disk) only holds on to space the data files need.
        if (!folder.empty())
            DeleteDirectory(folder);
        throw EInOutError(kBackupFailed + failure.Message());
    }
    m_completed = true;
    RemoveOldBackups(root, folder);
}

void TIncrementalBackupThread::CopyDataFiles(const TFolderHandle& data, const TFolderHandle& backup) const
{
    std::vector<std::string> files;
    WildCardsToFileList(m_dataFolder + kDataFilePattern, files);
    for (const std::string& file : files) {
        const std::string name = FileName(file);
        if (SubPos(kSecondCopyEnding, name) != 0)
            continue;
        CallFileHook(name);
        CopyDataFile(data, name, backup);
    }
    // The copies' names must be on the disk before the marker says they are all there.
    backup.Sync();
    MakeMarker(backup);
    backup.Sync();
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
