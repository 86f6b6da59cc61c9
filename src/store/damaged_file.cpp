// Keeping copies of damaged data files, telling the staff, and reading past damage.
#include "store/damaged_file.h"

#include "common/exception.h"
#include "common/folder_handle.h"
#include "store/file_channel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace zentova {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_keepsDataFolder{true};
std::mutex g_reporterLock;
TDamageReporter g_reporter;
std::vector<std::string> g_waiting;

std::string CopyName(const std::string& path, const std::string& tag, int n)
{
    return path + "." + tag + (n > 1 ? std::to_string(n) : std::string());
}

// The number of the first free copy name (1 for the name without a number).
int FirstFreeCopy(const std::string& path, const std::string& tag)
{
    std::error_code error;
    int n = 1;
    // A link standing at a name takes it as much as a file does.
    while (fs::exists(fs::symlink_status(CopyName(path, tag, n), error)))
        ++n;
    return n;
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    TFileChannel file;
    file.OpenRewrite(path);
    file.Write(bytes.data(), bytes.size());
    file.Close();
}

// Whether the file holds exactly `bytes`; an entry that does not read (a link) does not.
bool SameBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    try {
        return ReadWholeFile(path) == bytes;
    } catch (const EInOutError&) {
        return false;
    }
}

std::string GroupName(gid_t group)
{
    if (const struct group* entry = ::getgrgid(group))
        return entry->gr_name;
    return std::to_string(group);
}

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Who owns the entry and who may use it, and what the shop's administrator does about it: give
// it to the data folder's group with read and write rights for the group.
std::string RightsAdvice(const std::string& path, const struct stat& entry, const std::string& folderGroup)
{
    const char* mode = S_ISDIR(entry.st_mode) ? "2770" : "660";
    return "it belongs to the login " + LoginName(entry.st_uid) + " and the group " + GroupName(entry.st_gid) +
           ", with mode " + ModeText(entry.st_mode) + ". Ask the shop's administrator to give it to the group " +
           folderGroup + " with read and write rights for the group (chgrp " + folderGroup + " \"" + path +
           "\"; chmod " + mode + " \"" + path + "\")";
}

// Names that earlier starts gave entries they set aside ("X.damaged", "X.damaged2" ...).
bool IsSetAsideName(const std::string& name)
{
    const auto at = name.rfind(".damaged");
    return at != std::string::npos &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at + 8), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// What kind of entry a data file is when it is not an ordinary file with one name; empty when
// it is one.
std::string IrregularKind(const struct stat& entry)
{
    if (S_ISLNK(entry.st_mode))
        return "a link to another place";
    if (S_ISDIR(entry.st_mode))
        return "a folder";
    if (!S_ISREG(entry.st_mode))
        return "a device or another special file";
    if (entry.st_nlink > 1)
        return "a second name (a hard link) of a file elsewhere";
    return {};
}

} // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    TFileChannel file;
    if (!file.OpenReadIfExists(path))
        return bytes;
    bytes.resize(static_cast<std::size_t>(file.FileSize()));
    file.Read(bytes.data(), bytes.size());
    file.Close();
    return bytes;
}

std::string KeepDamagedCopy(const std::string& path, const std::string& tag)
{
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    const int free = FirstFreeCopy(path, tag);
    if (free > 1 && SameBytes(CopyName(path, tag, free - 1), bytes))
        return CopyName(path, tag, free - 1);
    const std::string copy = CopyName(path, tag, free);
    WriteWholeFile(copy, bytes);
    return copy;
}

std::string MoveDamagedFile(const std::string& path)
{
    std::string name;
    const TFolderHandle folder = TFolderHandle::ForFile(path, name);
    // The entry itself is renamed, never what a link names, and never over another entry.
    for (int n = FirstFreeCopy(path, "damaged");; ++n) {
        const std::string kept = CopyName(path, "damaged", n);
        if (folder.RenameIfFree(name, CopyName(name, "damaged", n)))
            return kept;
        if (errno != EEXIST || n > 1000)
            throw EInOutError("Cannot put the damaged file aside (file \"" + path + "\"): " + EntryProblemText(errno));
    }
}

std::string LoginName(uid_t login)
{
    if (const passwd* entry = ::getpwuid(login))
        return entry->pw_name;
    return "number " + std::to_string(login);
}

void SetKeepsDataFolder(bool keeps) { g_keepsDataFolder = keeps; }
bool KeepsDataFolder() { return g_keepsDataFolder; }

namespace {

// Sets the entry aside (a keeping terminal) or leaves it alone (the others), and ends the text.
std::string SetAside(const std::string& path)
{
    if (!KeepsDataFolder()) {
        LeaveDataFileAlone(path);
        return "This terminal starts without it and leaves it where it is; the server terminal puts it aside when "
               "it next starts.";
    }
    try {
        return "It was put aside as \"" + MoveDamagedFile(path) + "\" and the program starts without it.";
    } catch (const EInOutError& notMoved) {
        // Left where it is, it is neither read nor saved over.
        LeaveDataFileAlone(path);
        return std::string("It could not be put aside (") + notMoved.what() +
               "); the program starts without it and does not save over it until it is replaced by a file.";
    }
}

// The text about one entry of the data folder, or none when it is fine.
std::string CheckEntry(const TFolderHandle& folder, const std::string& name, const std::string& folderGroup)
{
    struct stat entry {};
    if (IsSetAsideName(name) || !folder.EntryStatus(name, entry))
        return {};
    const std::string path = folder.Path() + name;
    const bool dataFile = fs::path(name).extension() == ".dynamic";
    const std::string kind = IrregularKind(entry);
    // A link is never data, whatever its name: the folder's other files (the tail hints, the
    // backups, the lock) are opened and written by the program as much as the data files.
    if (S_ISLNK(entry.st_mode) || (S_ISREG(entry.st_mode) && entry.st_nlink > 1))
        return (dataFile ? "The data file \"" : "The entry \"") + path + "\" of the data folder is " + kind +
               ", and the program never reads or writes through a link. " + SetAside(path);
    if (!dataFile)
        return {};
    if (!kind.empty())
        return "The data file \"" + path + "\" is " + kind + ", not a file, so it can be neither read nor saved. " +
               SetAside(path);
    const std::string login = LoginName(::geteuid());
    // A file this login may not read is not damaged: set aside, its numbers would start again
    // and its records would be missing from every report. It stays where it is, unused and
    // never saved over, until its rights are mended.
    if (::faccessat(folder.Fd(), name.c_str(), R_OK, AT_EACCESS) != 0 && errno == EACCES) {
        LeaveDataFileAlone(path);
        return "The data file \"" + path + "\" cannot be read by this login (" + login + "): " +
               RightsAdvice(path, entry, folderGroup) +
               ", then start the program again. Until then it is left where it is, and the program neither uses it "
               "nor saves over it, so that no number starts again and no record is lost.";
    }
    if (KeepsDataFolder() && ::faccessat(folder.Fd(), name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return "The data file \"" + path + "\" can be read but not changed by this login (" + login + "): " +
               RightsAdvice(path, entry, folderGroup) + ". Until then every sale, payment or change that saves it fails.";
    return {};
}

} // namespace

std::vector<std::string> SetAsideIrregularDataFiles(const std::string& folder)
{
    std::vector<std::string> told;
    const TFolderHandle handle(folder);
    struct stat own {};
    if (!handle.IsOpen() || ::fstat(handle.Fd(), &own) != 0)
        return told;
    const std::string folderGroup = GroupName(own.st_gid);
    if (KeepsDataFolder() && ::faccessat(AT_FDCWD, handle.Path().c_str(), W_OK | X_OK, AT_EACCESS) != 0 &&
        errno == EACCES)
        told.push_back("The data folder \"" + handle.Path() + "\" cannot be changed by this login (" +
                       LoginName(::geteuid()) + "): " + RightsAdvice(handle.Path(), own, folderGroup) +
                       ". Until then nothing can be saved there.");
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (std::string text = CheckEntry(handle, name, folderGroup); !text.empty())
            told.push_back(std::move(text));
    for (const std::string& text : told)
        TellDamage(text);
    return told;
}

std::string DamagedFileText(const std::string& path, std::uint64_t offset, const std::string& copy,
                            const std::string& consequence)
{
    return "The data file \"" + path + "\" is damaged at byte " + std::to_string(offset) +
           ". A copy of the whole file is kept as \"" + copy + "\". " + consequence;
}

std::string ReportDamagedFile(const std::string& path, std::uint64_t offset, const std::string& consequence)
{
    if (!KeepsDataFolder()) {
        LeaveDataFileAlone(path);
        TellDamage("The data file \"" + path + "\" is damaged at byte " + std::to_string(offset) + ". " + consequence +
                   " This terminal does not save over it; the server terminal keeps a copy of it and goes on with "
                   "what reads when it next starts.");
        return {};
    }
    const std::string copy = KeepDamagedCopy(path);
    TellDamage(DamagedFileText(path, offset, copy, consequence));
    return copy;
}

void SetDamageReporter(TDamageReporter reporter)
{
    std::vector<std::string> waiting;
    {
        std::lock_guard lock(g_reporterLock);
        g_reporter = std::move(reporter);
        if (g_reporter)
            waiting.swap(g_waiting);
        reporter = g_reporter;
    }
    for (const std::string& text : waiting)
        reporter(text);
}

void TellDamage(const std::string& text)
{
    TDamageReporter reporter;
    {
        std::lock_guard lock(g_reporterLock);
        reporter = g_reporter;
        if (!reporter) {
            g_waiting.push_back(text);
            std::fprintf(stderr, "Warning: %s\n", text.c_str());
            return;
        }
    }
    reporter(text);
}

bool RecordsChain(std::uint64_t offset, std::uint64_t end, const TParseAt& parse, int chain)
{
    for (int read = 0; read < chain; ++read) {
        if (offset == end)
            return read > 0;
        const std::uint64_t next = parse(offset);
        if (next <= offset || next > end)
            return false;
        offset = next;
    }
    return true;
}

TRecordScan ScanRecords(std::uint64_t begin, std::uint64_t end, const TParseAt& parse, const TParseAt& probe,
                        int chain)
{
    TRecordScan scan;
    std::uint64_t offset = begin;
    while (offset < end) {
        const std::uint64_t next = parse(offset);
        if (next > offset && next <= end) {
            scan.records.push_back({offset, next});
            offset = next;
            continue;
        }
        std::uint64_t resume = offset + 1;
        while (resume < end && !RecordsChain(resume, end, probe, chain))
            ++resume;
        scan.damaged.push_back({offset, resume});
        offset = resume;
    }
    return scan;
}

} // namespace zentova
