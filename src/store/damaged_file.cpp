// Keeping copies of damaged data files, telling the staff, and reading past damage.
#include "store/damaged_file.h"

#include "common/exception.h"
#include "store/file_channel.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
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
    while (fs::exists(CopyName(path, tag, n), error))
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
    if (free > 1 && ReadWholeFile(CopyName(path, tag, free - 1)) == bytes)
        return CopyName(path, tag, free - 1);
    const std::string copy = CopyName(path, tag, free);
    WriteWholeFile(copy, bytes);
    return copy;
}

std::string MoveDamagedFile(const std::string& path)
{
    const std::string kept = CopyName(path, "damaged", FirstFreeCopy(path, "damaged"));
    std::error_code error;
    fs::rename(path, kept, error);
    if (error)
        throw EInOutError("Cannot put the damaged file aside (file \"" + path + "\"): " + error.message());
    return kept;
}

void SetKeepsDataFolder(bool keeps) { g_keepsDataFolder = keeps; }
bool KeepsDataFolder() { return g_keepsDataFolder; }

std::vector<std::string> SetAsideIrregularDataFiles(const std::string& folder)
{
    std::vector<std::string> told;
    std::error_code error;
    // Each entry with what it is, for the staff; a regular file this login may not read is set
    // aside as well, so that the start does not end at its first read.
    std::vector<std::pair<fs::path, std::string>> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".dynamic")
            continue;
        std::error_code statusError;
        if (!fs::is_regular_file(entry.path(), statusError))
            found.emplace_back(entry.path(), "");
        else if (::access(entry.path().c_str(), R_OK) != 0 && errno == EACCES)
            found.emplace_back(entry.path(), "cannot be read by this login (Permission denied)");
    }
    for (const auto& [entry, problem] : found) {
        const std::string path = entry.string();
        std::string text = "The data file \"" + path + "\" ";
        if (problem.empty()) {
            std::error_code kindError;
            const fs::file_status own = fs::symlink_status(entry, kindError);
            const fs::file_status target = fs::status(entry, kindError);
            const std::string kind = fs::is_directory(target)   ? "a folder"
                                     : !fs::exists(target)      ? "a link to nothing"
                                     : fs::is_symlink(own)      ? "a link to a device or another special file"
                                                                : "a device or another special file";
            text += "is " + kind + ", not a file, so it can be neither read nor saved. ";
        } else {
            text += problem + ", so the program cannot use it. ";
        }
        if (!KeepsDataFolder()) {
            LeaveDataFileAlone(path);
            text += "This terminal starts without it and leaves it where it is; the server terminal puts it aside "
                    "when it next starts.";
        } else {
            try {
                text += "It was put aside as \"" + MoveDamagedFile(path) + "\" and the program starts without it.";
            } catch (const EInOutError& notMoved) {
                // Left where it is, it is neither read nor saved over.
                LeaveDataFileAlone(path);
                text += std::string("It could not be put aside (") + notMoved.what() +
                        "); the program starts without it and does not save over it until it is replaced by a file.";
            }
        }
        TellDamage(text);
        told.push_back(std::move(text));
    }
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
