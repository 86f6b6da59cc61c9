// Link-free writing into the installation folder.
#include "installer/destination_folder.h"

#include "common/install_record.h"
#include "common/test_stop.h"
#include "installer/commit_journal.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {
namespace {

constexpr mode_t kFolderMode = 0755;

// Creates `path` with the folders above it where missing. A folder made here is readable by
// everyone whatever the installer's umask, so that every login can run what is installed.
void CreateFolders(const std::string& path)
{
    // Builds "/a", then "/a/b" and so on, so the path is treated as absolute. PathParts drops
    // empty parts, so "//" and a trailing "/" do no harm.
    std::string prefix;
    for (const std::string& part : PathParts(path)) {
        prefix += "/" + part;
        // mkdir's mode is reduced by the umask, hence the chmod. Only folders made here are
        // changed, and existing ones keep their mode.
        if (::mkdir(prefix.c_str(), kFolderMode) == 0)
            ::chmod(prefix.c_str(), kFolderMode);
        else if (errno != EEXIST)
            throw EInstallWriteError("Cannot create the folder " + prefix + ": " + std::strerror(errno));
    }
}

// Writes every byte; returns 0, or the error that stopped it.
int WriteAllTo(int handle, const std::string& bytes)
{
    // write may write fewer bytes than asked, so the loop goes on from where it stopped. EINTR is
    // retried.
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t step = ::write(handle, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return errno;
        // A write of zero bytes with no error is counted as a full disk, so the loop cannot spin
        // forever.
        if (step == 0)
            return ENOSPC;
        written += static_cast<size_t>(step);
    }
    return 0;
}

// Reads the whole of an open file; returns 0, or the error that stopped it.
int ReadAllFrom(int handle, std::string& bytes)
{
    char buffer[65536];
    while (true) {
        const ssize_t step = ::read(handle, buffer, sizeof buffer);
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return errno;
        // A read of 0 means end of file, and this is the only way the loop returns success.
        if (step == 0)
            return 0;
        bytes.append(buffer, static_cast<size_t>(step));
    }
}

// Writes `content` whole into a new file `temporary` of `folder` (a file or link of that name
// left by a stopped run goes first; O_EXCL | O_NOFOLLOW never opens anything put there
// meanwhile) and syncs it. A failure removes what was written and raises EInstallWriteError
// naming `path`, the file it stands for.
void WriteTemporary(int folder, const std::string& temporary, const std::string& path, const std::string& content,
                    mode_t mode)
{
    ::unlinkat(folder, temporary.c_str(), 0);
    const int handle = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (handle < 0)
        throw EInstallWriteError("Cannot write the file " + path + ": " + std::strerror(errno));
    int error = WriteAllTo(handle, content);
    // fchmod is done again because the mode given to open is reduced by the umask. fsync makes the
    // content durable before any rename can make it visible.
    if (error == 0 && (::fchmod(handle, mode) != 0 || ::fsync(handle) != 0))
        error = errno;
    // A close error is kept only when nothing failed earlier, so the first error is the one
    // reported.
    if (::close(handle) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(folder, temporary.c_str(), 0);
        throw EInstallWriteError("Cannot write the file " + path + ": " + std::strerror(error));
    }
}

} // namespace

std::vector<std::string> PathParts(const std::string& relativePath)
{
    std::vector<std::string> parts;
    std::string part;
    // The appended "/" flushes the last part: "a//b/" gives a and b, and "" gives no parts.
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
    // The folder itself is never a link either (a trailing "/" would follow one).
    const std::string folder = m_path.size() > 1 ? m_path.substr(0, m_path.size() - 1) : m_path;
    m_root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_root < 0)
        Fail("Cannot open the folder", m_path, errno);
    // A constructor that throws gets no destructor call, so the handles opened so far are closed
    // here before rethrowing.
    try {
        CompleteJournal();
    } catch (...) {
        CloseFolders();
        throw;
    }
}

TDestinationFolder::~TDestinationFolder()
{
    // Temporaries are removed only if no commit has started. Once committing, the remaining ones
    // are listed in the journal and the next run's CompleteJournal renames them.
    if (!m_committing)
        for (const TStaged& staged : m_staged)
            ::unlinkat(staged.folder, staged.temporary.c_str(), 0);
    CloseFolders();
}

void TDestinationFolder::CloseFolders()
{
    // The "" key maps to m_root, so the root is skipped in this loop and closed once below.
    for (const auto& [name, handle] : m_folders)
        if (handle != m_root && handle >= 0)
            ::close(handle);
    m_folders.clear();
    if (m_root >= 0)
        ::close(m_root);
    m_root = -1;
}

void TDestinationFolder::Fail(const std::string& what, const std::string& path, int error) const
{
    // Always throws; it never returns.
    throw EInstallWriteError(what + " " + path + ": " + std::strerror(error));
}

int TDestinationFolder::OpenFolder(const std::string& relativeFolder, TMissingFolder missing)
{
    // The cache is looked up by the exact string. Every caller here passes a folder ending in "/",
    // which matches the keys built below.
    if (const auto found = m_folders.find(relativeFolder); found != m_folders.end())
        return found->second;
    int folder = m_root;
    std::string path = m_path;
    std::string key;
    // Each part is opened relative to its parent's handle with O_NOFOLLOW, so no part of the path
    // can go through a link. The keys add up as the walk goes: "static/" and then "static/img/".
    for (const std::string& part : PathParts(relativeFolder)) {
        path += part + "/";
        key += part + "/";
        if (const auto found = m_folders.find(key); found != m_folders.end()) {
            folder = found->second;
            continue;
        }
        // made records whether this call created the folder, so that only such folders get their
        // mode set below.
        const bool made = missing == TMissingFolder::Create && ::mkdirat(folder, part.c_str(), kFolderMode) == 0;
        if (missing == TMissingFolder::Create && !made && errno != EEXIST)
            Fail("Cannot create the folder", path, errno);
        const int inner = ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            const int error = errno;
            // In Absent mode a missing folder returns -1 to the caller, and nothing is cached for
            // it.
            if (error == ENOENT && missing == TMissingFolder::Absent)
                return -1;
            struct stat info {};
            // Opening a link with O_NOFOLLOW fails, so the entry is inspected without following it
            // to turn a link into a clear message.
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
    // The folder's handle is cached under the caller's string as well. For "" this is m_root.
    m_folders[relativeFolder] = folder;
    return folder;
}

void TDestinationFolder::Stage(const std::string& relativePath, const std::string& content, TFileKind kind)
{
    std::vector<std::string> parts = PathParts(relativePath);
    if (parts.empty())
        throw EInstallWriteError("No file name in " + relativePath);
    // The last part is the file name. The parts before it are joined back with "/" into the folder
    // key.
    const std::string name = parts.back();
    parts.pop_back();
    std::string relativeFolder;
    for (const std::string& part : parts)
        relativeFolder += part + "/";
    const int folder = OpenFolder(relativeFolder);
    const std::string path = m_path + relativeFolder + name;

    struct stat existing {};
    // A folder with the file's name is refused before anything is written.
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode))
        throw EInstallWriteError("Cannot install the file " + path + ": a folder of that name is in the way.");

    // The same name StagingPath builds, so the journal's check that each temporary sits beside its
    // target holds.
    const std::string temporary = "." + name + kStagingSuffix;
    const mode_t mode = kind == TFileKind::Program ? 0755 : 0644;
    WriteTemporary(folder, temporary, path, content, mode);
    // The folder handle belongs to m_folders. The full path is kept for messages and the relative
    // path for the journal.
    m_staged.push_back({folder, name, temporary, path, relativeFolder + name});
}

bool TDestinationFolder::Commit(const std::function<bool()>& retry)
{
    // Nothing staged means no journal is written.
    if (m_staged.empty())
        return true;
    // From the journal on, the commit only goes forward: the files it replaces are gone, so a
    // commit that stops is completed by the next run, never undone.
    WriteJournal();
    // Set only after the journal is on disk, so the destructor keeps the temporaries that the
    // journal lists.
    m_committing = true;
    // several lets the test stop fire just once, after the first rename of a commit with more than
    // one file. That is when the journal exists and only part of the files are renamed.
    bool several = m_staged.size() > 1;
    std::set<int> renamedIn;
    while (!m_staged.empty()) {
        // The front entry is erased only after its rename succeeds, so m_staged always holds the
        // renames not yet made.
        const TStaged& staged = m_staged.front();
        if (::renameat(staged.folder, staged.temporary.c_str(), staged.folder, staged.name.c_str()) != 0) {
            const int error = errno;
            // A busy file is retried as long as the retry callback returns true, each time with
            // the same file.
            if ((error == EBUSY || error == ETXTBSY) && retry && retry())
                continue;
            // A busy file with no retry returns false. The journal stays and the temporaries are
            // kept, so the next run completes the commit.
            if (error == EBUSY || error == ETXTBSY)
                return false;
            Fail("Cannot replace the file", staged.path, error);
        }
        renamedIn.insert(staged.folder);
        m_staged.erase(m_staged.begin());
        if (several)
            StopHereForTest("installer-commit-renamed-one");
        several = false;
    }
    // Each folder that had a rename is synced once, so the renames are durable before the journal
    // goes.
    for (const int folder : renamedIn)
        ::fsync(folder);
    // The journal is removed last. A stop anywhere before this leaves it for CompleteJournal.
    RemoveJournal();
    return true;
}

void TDestinationFolder::WriteJournal()
{
    std::vector<TCommitStep> steps;
    for (const TStaged& staged : m_staged) {
        // The journal is a list of lines.
        if (staged.relativePath.find('\n') != std::string::npos)
            throw EInstallWriteError("Cannot install the file " + staged.path + ": its name holds a line break.");
        // The temporary is written as StagingPath of the relative path, which is the same name
        // Stage gave it.
        steps.push_back({staged.relativePath, StagingPath(staged.relativePath)});
    }
    // The journal is written under a staging name and then renamed, so the journal name only ever
    // holds a whole journal.
    const std::string temporary = std::string(kCommitJournalName) + kStagingSuffix;
    WriteTemporary(m_root, temporary, m_path + kCommitJournalName, CommitJournalImage(steps), 0644);
    if (::renameat(m_root, temporary.c_str(), m_root, kCommitJournalName) != 0) {
        const int error = errno;
        ::unlinkat(m_root, temporary.c_str(), 0);
        Fail("Cannot write the file", m_path + kCommitJournalName, error);
    }
    // The root is synced so that the journal's rename reaches the disk before any file is renamed.
    if (::fsync(m_root) != 0)
        Fail("Cannot write the file", m_path + kCommitJournalName, errno);
}

void TDestinationFolder::RemoveJournal()
{
    // A journal that is already gone is not an error.
    if (::unlinkat(m_root, kCommitJournalName, 0) != 0 && errno != ENOENT)
        Fail("Cannot remove the file", m_path + kCommitJournalName, errno);
    ::fsync(m_root);
}

void TDestinationFolder::CompleteJournal()
{
    const std::string journalPath = m_path + kCommitJournalName;
    // O_NOFOLLOW makes a link under the journal's name fail to open, and that failure ends in
    // Fail.
    const int handle = ::openat(m_root, kCommitJournalName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0 && errno == ENOENT)
        return;
    if (handle < 0)
        Fail("Cannot read the file", journalPath, errno);
    std::string bytes;
    const int error = ReadAllFrom(handle, bytes);
    ::close(handle);
    if (error != 0)
        Fail("Cannot read the file", journalPath, error);

    std::vector<TCommitStep> steps;
    size_t offset = 0;
    if (!ReadCommitJournal(bytes, steps, offset)) {
        // Not acted on, and not thrown away: the copy keeps its bytes for whoever looks into it,
        // and with the journal out of the way the next run installs the whole package again.
        std::string copy = std::string(kCommitJournalName) + ".damaged";
        struct stat taken {};
        // Finds a free name for the copy: ".damaged" first, then ".damaged-2", ".damaged-3" and so
        // on.
        for (int number = 2; ::fstatat(m_root, copy.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0; ++number)
            copy = std::string(kCommitJournalName) + ".damaged-" + std::to_string(number);
        if (::renameat(m_root, kCommitJournalName, m_root, copy.c_str()) != 0)
            Fail("Cannot keep a copy of the file", journalPath, errno);
        ::fsync(m_root);
        // Thrown after the copy is kept. The constructor's catch closes the handles.
        throw EInstallWriteError("The record of an unfinished installation " + journalPath + " is damaged at byte "
                                 + std::to_string(offset) + ", so Setup did not use it; it is kept as " + m_path
                                 + copy + ". Run Setup again to install the program whole.");
    }

    std::set<int> renamedIn;
    // The steps are replayed in the journal's order.
    for (const TCommitStep& step : steps) {
        const size_t slash = step.target.rfind('/');
        const std::string relativeFolder = slash == std::string::npos ? "" : step.target.substr(0, slash + 1);
        const std::string name = step.target.substr(relativeFolder.size());
        // Absent mode creates nothing. A step whose folder no longer exists is skipped.
        const int folder = OpenFolder(relativeFolder, TMissingFolder::Absent);
        if (folder < 0)
            continue;
        // Rebuilt from the target's name. ReadCommitJournal has already checked that it equals the
        // journal's temporary.
        const std::string temporary = "." + name + kStagingSuffix;
        struct stat info {};
        if (::fstatat(folder, temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // renamed before the stop
            Fail("Cannot read the file", m_path + step.temporary, errno);
        }
        // Only a regular file is renamed into place. A link or a folder under the staging name is
        // refused.
        if (!S_ISREG(info.st_mode))
            throw EInstallWriteError("Refused to install " + m_path + step.temporary
                                     + ": it is not a file that Setup wrote. Remove it and run Setup again.");
        if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
            Fail("Cannot replace the file", m_path + step.target, errno);
        renamedIn.insert(folder);
    }
    for (const int folder : renamedIn)
        ::fsync(folder);
    // Every listed step is either done or skipped at this point, so the journal can go.
    RemoveJournal();
}

} // namespace zentova
