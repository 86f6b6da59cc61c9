// The file channel over POSIX descriptors, with its own read-ahead and write buffers so that
// field-by-field records cost few system calls.
#include "store/file_channel.h"

#include "common/exception.h"
#include "common/folder_handle.h"
#include "store/damaged_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <mutex>
#include <random>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {

namespace {

// Size of both the read-ahead and the write buffer: one refill fetches up to this many bytes, and
// a write buffer that reaches it is handed to the file.
constexpr std::size_t kBufferSize = 64 * 1024;

// A name beside the data file that no other save uses at the same time.
std::string TemporaryNameFor(const std::string& path)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    // Takes 32 random bits and writes them as eight lower-case hexadecimal digits, lowest nibble
    // first, so the name matches what IsLeftoverSaveName looks for; "/d/CFG" gives "/d/CFG.~" plus
    // eight digits. A clash with an existing name is settled by the exclusive create in
    // CreateTemporary, which draws again.
    std::uint32_t value = device();
    std::string suffix(8, '0');
    for (auto& digit : suffix) {
        digit = kHex[value & 0xF];
        value >>= 4;
    }
    return path + ".~" + suffix;
}

// Lower-case only, as TemporaryNameFor writes them, so "CFG.~0A1B2C3D" is not taken for a
// leftover.
bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// What stood at a path when it was left alone: the entry itself (a link is not followed), or
// nothing. Once something else stands there (the server terminal put it aside, mended or
// rewrote it), the path is used again.
struct TEntryIdentity {
    // A missing path gives exists false with every other field zero, so a path left alone while
    // absent stays left alone while absent and is released once anything appears there.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    // Size and modification time take part, so a file rewritten in place on the same inode counts
    // as a different entry.
    bool operator==(const TEntryIdentity& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

TEntryIdentity IdentityOf(const std::string& path)
{
    struct stat entry {};
    // lstat describes a link itself, not its target, so changing what a link points to does not
    // change the identity.
    if (::lstat(path.c_str(), &entry) != 0)
        return {};
    return {true, entry.st_dev, entry.st_ino, entry.st_size, entry.st_mtim};
}

// Every access to g_leftAlone below holds this lock.
std::mutex g_leftAloneLock;
// Keyed by PathKey, holding the identity recorded when the path was left alone.
std::map<std::string, TEntryIdentity> g_leftAlone;

// One spelling for each path ("a//b/./c" and "a/b/c" are the same file).
std::string PathKey(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

} // namespace

void LeaveDataFileAlone(const std::string& path)
{
    std::lock_guard lock(g_leftAloneLock);
    // Leaving a path alone again records whatever entry stands there now.
    g_leftAlone[PathKey(path)] = IdentityOf(path);
}

bool IsDataFileLeftAlone(const std::string& path)
{
    std::lock_guard lock(g_leftAloneLock);
    // Skips the path normalisation when nothing at all is left alone.
    if (g_leftAlone.empty())
        return false;
    const auto found = g_leftAlone.find(PathKey(path));
    if (found == g_leftAlone.end())
        return false;
    if (IdentityOf(path) == found->second)
        return true;
    // Something else stands there now, so the record is dropped and later calls answer false
    // without comparing again.
    g_leftAlone.erase(found);
    return false;
}

void ClearDataFilesLeftAlone()
{
    std::lock_guard lock(g_leftAloneLock);
    g_leftAlone.clear();
}

bool DataFileExists(const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow a link, so even a dangling link counts as existing; a failing
    // status query sets `error` and reads as not existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error)) && !IsDataFileLeftAlone(path);
}

void RemoveDataFile(const std::string& path)
{
    if (IsDataFileLeftAlone(path))
        throw EInOutError("The file did not read, so this terminal does not save over it (file \"" + path + "\")");
    std::string name;
    const TFolderHandle folder = TFolderHandle::ForFile(path, name);
    // Removes by the entry's name in its folder, so a link there is removed itself and not its
    // target; ENOENT means the file was already gone.
    if (!folder.Remove(name) && errno != ENOENT)
        throw EInOutError("Cannot remove the file (file \"" + path + "\"): " + EntryProblemText(errno));
    // Syncs the folder so that the removal itself survives a crash.
    folder.Sync();
}

bool IsLeftoverSaveName(const std::string& name)
{
    constexpr std::size_t kSuffix = 2 + 8;
    // The name must be strictly longer than the suffix, so a bare ".~0123abcd" with no data-file
    // name before it is not taken.
    if (name.size() <= kSuffix)
        return false;
    const std::string suffix = name.substr(name.size() - kSuffix);
    return suffix.compare(0, 2, ".~") == 0 &&
           std::all_of(suffix.begin() + 2, suffix.end(), [](char c) { return IsHexDigit(c); });
}

std::vector<std::string> RemoveLeftoverSaves(const std::string& folder)
{
    std::vector<std::string> removed;
    const TFolderHandle handle(folder);
    std::error_code error;
    // A folder that cannot be listed sets `error` and gives no entries, so nothing is removed.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsLeftoverSaveName(name))
            continue;
        // LOCK_NB makes a lock held by a running save fail at once instead of waiting; the removal
        // happens while this descriptor holds the lock, and closing it releases the lock.
        const int fd = handle.Open(name, O_RDONLY);
        if (fd < 0)
            continue;
        // A save still running holds its lock: its file stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && handle.Remove(name))
            removed.push_back(entry.path().string());
        ::close(fd);
    }
    return removed;
}

TFileChannel::~TFileChannel()
{
    // Discard removes an unfinished rewrite's temporary file, so the old data file stays as it
    // was.
    Discard();
}

void TFileChannel::Fail(const std::string& what, std::uint64_t offset) const
{
    throw EInOutError(what + " (file \"" + m_fileName + "\" at byte " + std::to_string(offset) + ")");
}

void TFileChannel::FailErrno(const std::string& what, std::uint64_t offset, int error) const
{
    throw EInOutError(what + " (file \"" + m_fileName + "\" at byte " + std::to_string(offset) +
                      "): " + EntryProblemText(error));
}

void TFileChannel::RequireOpen(const char* operation) const
{
    if (m_mode == TMode::Closed)
        throw EInOutError(std::string(operation) + " on a file that is not open");
}

void TFileChannel::RequireWritable(const char* operation) const
{
    RequireOpen(operation);
    // Rewrite and Append pass; only Read is refused.
    if (m_mode == TMode::Read)
        Fail(std::string(operation) + " on a file opened for reading", m_position);
}

void TFileChannel::OpenRead(const std::string& path)
{
    Open(path, TMode::Read, true);
}

bool TFileChannel::OpenReadIfExists(const std::string& path)
{
    // A missing or left-alone file leaves the channel closed, which IsOpen reports as false.
    Open(path, TMode::Read, false);
    return IsOpen();
}

void TFileChannel::OpenRewrite(const std::string& path)
{
    Open(path, TMode::Rewrite, false);
}

void TFileChannel::OpenAppend(const std::string& path)
{
    Open(path, TMode::Append, false);
}

void TFileChannel::Open(const std::string& path, TMode mode, bool mustExist)
{
    // One file per channel: opening again without Close raises, and the message names the file
    // still open.
    if (m_mode != TMode::Closed)
        Fail("Cannot open \"" + path + "\" while another file is open", m_position);
    // State is reset before any check, so failures below name the new path at offset 0 and no
    // buffered bytes of an earlier file survive.
    m_fileName = path;
    m_position = 0;
    m_size = 0;
    m_readBuffer.clear();
    m_readStart = 0;
    m_writeBuffer.clear();
    m_writeStart = 0;

    // A left-alone file reads as missing for OpenReadIfExists and refuses every other open.
    if (IsDataFileLeftAlone(path)) {
        if (mode == TMode::Read && !mustExist)
            return;
        Fail(mode == TMode::Read ? "The file did not read, so this terminal does not use it"
                                 : "The file did not read, so this terminal does not save over it; the server "
                                   "terminal puts it aside or mends it",
             0);
    }

    // ForFile splits the path into a folder handle and m_entryName; every later open, rename and
    // removal goes by that name through this handle.
    m_folder = std::make_unique<TFolderHandle>(TFolderHandle::ForFile(path, m_entryName));
    if (!m_folder->IsOpen()) {
        const int error = m_folder->Error();
        m_folder.reset();
        FailErrno("Cannot open the file's folder", 0, error);
    }
    int fd = -1;
    switch (mode) {
    case TMode::Read:
        fd = m_folder->Open(m_entryName, O_RDONLY);
        if (fd < 0) {
            const int error = errno;
            m_folder.reset();
            // Only a missing file is tolerated when not required; any other error still raises.
            if (error == ENOENT && !mustExist)
                return;
            FailErrno("Cannot open the file for reading", 0, error);
        }
        break;
    case TMode::Append:
        // No O_TRUNC: existing bytes stay and writes land after them.
        fd = m_folder->Open(m_entryName, O_RDWR | O_CREAT);
        if (fd < 0) {
            const int error = errno;
            m_folder.reset();
            FailErrno("Cannot open the file for appending", 0, error);
        }
        break;
    case TMode::Rewrite:
        // The old file stays untouched until Close renames over it; m_size starts at 0 because the
        // new content starts empty.
        fd = CreateTemporary();
        break;
    case TMode::Closed:
        return;
    }
    // Set only once the descriptor exists, so every earlier failure leaves the channel Closed.
    m_fd = fd;
    m_mode = mode;
    if (mode != TMode::Rewrite) {
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            const int error = errno;
            // Discard closes the descriptor and resets the mode before raising.
            Discard();
            FailErrno("Cannot read the file's size", 0, error);
        }
        m_size = static_cast<std::uint64_t>(opened.st_size);
        if (mode == TMode::Append)
            m_position = m_size;
    }
}

void TFileChannel::Close()
{
    if (m_mode == TMode::Closed)
        return;
    // Nothing was written, so closing a read only releases.
    if (m_mode == TMode::Read) {
        Discard();
        return;
    }
    try {
        FlushBuffer();
        if (::fsync(m_fd) != 0)
            FailErrno("Cannot flush the file", m_size, errno);
        const int fd = m_fd;
        // Cleared before close, so Discard in the catch block never closes this descriptor a
        // second time, even when close fails.
        m_fd = -1;
        if (::close(fd) != 0)
            FailErrno("Cannot close the file", m_size, errno);
        // The rename comes only after fsync, so the name never points at contents that are not yet
        // on disk.
        if (m_mode == TMode::Rewrite) {
            // The entry at the name is replaced, whatever it is; a link there is never followed.
            if (!m_folder->Rename(m_tempEntryName, m_entryName))
                FailErrno("Cannot replace the file", m_size, errno);
            // Cleared right after the rename, so a later Discard cannot remove the file that now
            // stands at the data file's name.
            m_tempName.clear();
            m_tempEntryName.clear();
            m_folder->Sync();
        }
        m_folder.reset();
    } catch (...) {
        // Any failure closes the channel, removes a rewrite's temporary file (the old file is
        // kept) and passes the error on.
        Discard();
        throw;
    }
    m_mode = TMode::Closed;
}

// A link (or a second name of a file elsewhere) standing where a rewrite puts the file is never
// data: the terminal that keeps the folder moves it aside by its own name and tells the staff,
// then saves anew; another terminal refuses to save over it.
void TFileChannel::SetAsideLinkAtName()
{
    struct stat entry {};
    // Nothing at the name, or its status unreadable: nothing to set aside.
    if (!m_folder->EntryStatus(m_entryName, entry))
        return;
    const bool link = S_ISLNK(entry.st_mode);
    // A regular file with st_nlink 2 counts as a second name; one with st_nlink 1 is an ordinary
    // data file and stays.
    if (!link && !(S_ISREG(entry.st_mode) && entry.st_nlink > 1))
        return;
    const std::string what = link ? "a link to another place" : "a second name (a hard link) of a file elsewhere";
    // When KeepsDataFolder is false the save is refused; m_folder is released first, so the
    // channel holds nothing.
    if (!KeepsDataFolder()) {
        m_folder.reset();
        Fail("Cannot save the file: it is " + what + ", and the program never writes through a link", 0);
    }
    std::string aside;
    try {
        // Gives the name the entry was put aside as; when the move fails the folder is released
        // and the error passes on.
        aside = MoveDamagedFile(m_fileName);
    } catch (...) {
        m_folder.reset();
        throw;
    }
    // After the move the name is free, so CreateTemporary goes on to make the new file.
    TellDamage("The data file \"" + m_fileName + "\" was " + what +
               ", and the program never writes through a link. It was put aside as \"" + aside +
               "\" without being followed, and the file is saved anew.");
}

// The temporary file of a rewrite, made exclusively beside the data file. It takes the old
// file's mode and group from the old file's own descriptor (a link or anything else standing
// there gives nothing), so that the logins that could use the file still can.
int TFileChannel::CreateTemporary()
{
    // Runs first, so a link is moved aside or refused before the old file is opened for its mode.
    SetAsideLinkAtName();
    struct stat old {};
    bool hasOld = false;
    // Mode and group come from fstat on this descriptor, not from a lookup by path; when the open
    // fails hasOld stays false and the new file keeps the mode it was created with.
    if (const int oldFd = m_folder->Open(m_entryName, O_RDONLY); oldFd >= 0) {
        hasOld = ::fstat(oldFd, &old) == 0;
        ::close(oldFd);
    }
    int fd = -1;
    // Each try draws a new name; O_EXCL refuses any existing entry, a link included, and only
    // EEXIST leads to another try, at most 101 in all (attempt 0 to 100).
    for (int attempt = 0; fd < 0; ++attempt) {
        m_tempName = TemporaryNameFor(m_fileName);
        // "/d/CFG" with entry "CFG" and temporary name "/d/CFG.~1f3a09bc" gives "CFG.~1f3a09bc":
        // the suffix is put on the folder-relative name.
        m_tempEntryName = m_entryName + m_tempName.substr(m_fileName.size());
        fd = m_folder->Open(m_tempEntryName, O_WRONLY | O_CREAT | O_EXCL);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            const int error = errno;
            m_tempName.clear();
            m_tempEntryName.clear();
            m_folder.reset();
            FailErrno("Cannot create the file", 0, error);
        }
    }
    // 07777 keeps the permission bits with setuid, setgid and sticky, and drops the file-type bits
    // of st_mode.
    if (hasOld) {
        ::fchmod(fd, old.st_mode & 07777);
        // Only a member of that group may give it; otherwise the folder's own rule holds.
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        ShareWithGroup(*m_folder, fd);
    }
    // Held until the save ends: it tells a start-up clean-up that this file is in use.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // Becomes m_fd with a write-only descriptor, which is why Read refuses a rewrite.
    return fd;
}

void TFileChannel::Discard() noexcept
{
    // Closing also releases a rewrite's lock on its temporary file.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // Only a rewrite not yet renamed still has a temporary entry name; removing it leaves the old
    // file as it was.
    if (!m_tempEntryName.empty() && m_folder)
        m_folder->Remove(m_tempEntryName);
    m_tempName.clear();
    m_tempEntryName.clear();
    m_folder.reset();
    m_readBuffer.clear();
    m_writeBuffer.clear();
    // Leaves the channel Closed, so it can be opened again.
    m_mode = TMode::Closed;
}

void TFileChannel::FlushBuffer()
{
    // pwrite at explicit offsets: the buffer lands at m_writeStart whatever the descriptor's own
    // offset is.
    std::size_t done = 0;
    while (done < m_writeBuffer.size()) {
        const auto offset = m_writeStart + done;
        const ssize_t written = ::pwrite(m_fd, m_writeBuffer.data() + done, m_writeBuffer.size() - done,
                                         static_cast<off_t>(offset));
        // EINTR is retried; a short write goes on from `done`.
        if (written < 0) {
            if (errno == EINTR)
                continue;
            FailErrno("Cannot write the file", offset, errno);
        }
        done += static_cast<std::size_t>(written);
    }
    m_writeBuffer.clear();
}

void TFileChannel::FillReadBuffer()
{
    // Pending writes go out first, so reading an appended file sees the bytes just written.
    FlushBuffer();
    m_readBuffer.resize(kBufferSize);
    m_readStart = m_position;
    std::size_t filled = 0;
    // Stops at m_size: with m_size 100000 and position 70000 it fills 30000 bytes, not 65536.
    while (filled < kBufferSize && m_readStart + filled < m_size) {
        const ssize_t got = ::pread(m_fd, m_readBuffer.data() + filled, kBufferSize - filled,
                                    static_cast<off_t>(m_readStart + filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            m_readBuffer.clear();
            FailErrno("Cannot read the file", m_readStart + filled, error);
        }
        // The file is shorter than m_size; the buffer keeps what was read and Read reports the
        // rest missing.
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    m_readBuffer.resize(filled);
}

void TFileChannel::Read(void* buffer, std::size_t count)
{
    RequireOpen("Read");
    // A rewrite's temporary file is open write-only.
    if (m_mode == TMode::Rewrite)
        Fail("Read from a file opened for rewriting", m_position);
    // Checked before any copy, so a failing read leaves the position as it was; min keeps the
    // subtraction from wrapping. With m_size 100, position 90 and count 20, only 10 remain, so it
    // fails at 90.
    if (count > m_size - std::min(m_position, m_size))
        Fail("Read beyond end of file", m_position);
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        // The buffer is reused while the position lies inside it; otherwise it is refilled from
        // the position.
        const bool inBuffer = m_position >= m_readStart && m_position < m_readStart + m_readBuffer.size();
        if (!inBuffer) {
            FillReadBuffer();
            // The file shrank under us: what the size promised is not there.
            if (m_readBuffer.empty())
                Fail("Read beyond end of file", m_position);
        }
        // With 65536 bytes from offset 0, position 65530 and count 10: 6 come from this buffer,
        // then a refill at 65536 supplies the last 4.
        const auto skip = static_cast<std::size_t>(m_position - m_readStart);
        const auto take = std::min(count, m_readBuffer.size() - skip);
        std::memcpy(out, m_readBuffer.data() + skip, take);
        out += take;
        count -= take;
        m_position += take;
    }
}

void TFileChannel::Write(const void* buffer, std::size_t count)
{
    RequireWritable("Write");
    if (count == 0)
        return;
    // Read-ahead bytes may cover the range about to be overwritten, so they are dropped before
    // they go stale.
    m_readBuffer.clear();
    // Keeps the write buffer one contiguous run: after a Seek, with 10 bytes buffered from 0 and
    // the position at 4, the 10 bytes go out first and a new buffer starts at 4.
    if (!m_writeBuffer.empty() && m_writeStart + m_writeBuffer.size() != m_position)
        FlushBuffer();
    if (m_writeBuffer.empty())
        m_writeStart = m_position;
    const auto* bytes = static_cast<const char*>(buffer);
    m_writeBuffer.insert(m_writeBuffer.end(), bytes, bytes + count);
    m_position += count;
    // Writing past the end grows the size; overwriting inside it does not.
    m_size = std::max(m_size, m_position);
    // A single write larger than kBufferSize goes out whole in one flush.
    if (m_writeBuffer.size() >= kBufferSize)
        FlushBuffer();
}

void TFileChannel::Flush()
{
    RequireWritable("Flush");
    FlushBuffer();
    if (::fsync(m_fd) != 0)
        FailErrno("Cannot flush the file", m_size, errno);
}

void TFileChannel::Truncate(std::uint64_t length)
{
    RequireOpen("Truncate");
    // A rewrite's file is new, so only an append has a tail to cut.
    if (m_mode != TMode::Append)
        Fail("Truncate of a file not opened for appending", m_position);
    if (length > m_size)
        Fail("Truncate beyond end of file", length);
    // Buffered bytes go out before the cut; otherwise a later flush could write them past the new
    // end and grow the file again. Size 1000, Truncate(800): size 800, a position of 1000 moves to
    // 800.
    FlushBuffer();
    m_readBuffer.clear();
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        FailErrno("Cannot truncate the file", length, errno);
    m_size = length;
    m_position = std::min(m_position, length);
}

bool TFileChannel::Eof() const
{
    RequireOpen("End-of-file test");
    // m_size counts bytes still buffered, so written data is not at its end yet.
    return m_position >= m_size;
}

std::uint64_t TFileChannel::FileSize() const
{
    RequireOpen("File size");
    return m_size;
}

void TFileChannel::Seek(std::uint64_t offset)
{
    RequireOpen("Seek");
    // The end itself is allowed; buffers are left as they are, since Read checks its buffer's
    // range and Write flushes a buffer that does not meet the position.
    if (offset > m_size)
        Fail("Seek beyond end of file", offset);
    m_position = offset;
}

} // namespace zentova
