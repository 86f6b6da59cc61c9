// The shipper's state files: small "key=value" texts, each replaced atomically.
#include "chain/ship_state.h"


#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace zentova {

namespace {

// Reads errno when called, so it must run before any other call that could change errno. That is
// why the failure message in WriteFileAtomically is built before the temporary file is unlinked.
std::string SystemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno) + ".";
}

// Splits each line at its first '=', so a value may itself hold '='. Lines without '=' are
// skipped, and a later repeat of a key replaces the earlier one. Nothing is trimmed. A missing or
// unreadable file gives an empty map, so callers see every key as absent.
std::map<std::string, std::string> ReadKeyValues(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// Only the error code of std::from_chars is checked, so text after the number is ignored: "12x"
// reads as 12. A missing key, text that starts with no number, or a value out of range for T
// returns false, and `out` may already be changed.
template <typename T>
bool ReadNumber(const std::map<std::string, std::string>& values, const char* key, T& out)
{
    const auto found = values.find(key);
    if (found == values.end())
        return false;
    const std::string& text = found->second;
    return std::from_chars(text.data(), text.data() + text.size(), out).ec == std::errc();
}

// std::to_chars without a precision writes the shortest text that reads back to the same double,
// so ReadNumber in ReadShipStatus recovers exactly the value that was written.
std::string DoubleText(double value)
{
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// An error text on one line.
std::string OneLine(std::string text)
{
    // A newline inside the error would end the last_error line. Its remainder would then be read
    // back as another key, or dropped.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

// `folder` must end with '/', since it is joined to `name` directly. Only one write call is made,
// so a short write counts as a failure.
void WriteFileAtomically(const std::string& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder + name;
    // The process id keeps two processes from sharing a temporary name. The unlink clears a
    // leftover from an earlier run that had the same id, which O_EXCL would otherwise refuse.
    const std::string temporary = path + ".new" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EInOutError(SystemError("Cannot write", temporary));
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The data is synced before the rename, so the new name never points at a file whose content
    // is not yet on disk.
    written = written && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string message = SystemError("Cannot write", path);
        ::unlink(temporary.c_str());
        throw EInOutError(message);
    }
    // Syncing the folder makes the rename itself durable. A folder that cannot be opened is passed
    // over, because the file is already in place.
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

std::optional<TShipCursor> ReadShipCursor(const std::string& folder, const std::string& fileCode)
{
    // A cursor counts only when all eight keys read. A file missing even records_shipped gives
    // none, and the file is then shipped whole again.
    const auto values = ReadKeyValues(folder + fileCode + ".cursor");
    TShipCursor cursor;
    int complete = 0;
    const bool whole = ReadNumber(values, "inode", cursor.inode) && ReadNumber(values, "offset", cursor.offset) &&
                       ReadNumber(values, "last_start", cursor.lastStart) &&
                       ReadNumber(values, "last_key", cursor.lastKey) &&
                       ReadNumber(values, "last_number", cursor.lastNumber) &&
                       ReadNumber(values, "generation", cursor.generation) &&
                       ReadNumber(values, "pass_complete", complete) &&
                       ReadNumber(values, "records_shipped", cursor.recordsShipped);
    if (!whole)
        return std::nullopt;
    cursor.passComplete = complete != 0;
    return cursor;
}

void WriteShipCursor(const std::string& folder, const std::string& fileCode, const TShipCursor& cursor)
{
    std::ostringstream text;
    text << "inode=" << cursor.inode << "\noffset=" << cursor.offset << "\nlast_start=" << cursor.lastStart
         << "\nlast_key=" << cursor.lastKey << "\nlast_number=" << cursor.lastNumber
         << "\ngeneration=" << cursor.generation << "\npass_complete=" << (cursor.passComplete ? 1 : 0)
         << "\nrecords_shipped=" << cursor.recordsShipped << "\n";
    WriteFileAtomically(folder, fileCode + ".cursor", text.str());
}

std::optional<TShipStatus> ReadShipStatus(const std::string& folder)
{
    const auto values = ReadKeyValues(folder + "status");
    TShipStatus status;
    // Only updated_at is required. Any other key that is missing or unreadable keeps its default,
    // for example kNoDateTime.
    if (!ReadNumber(values, "updated_at", status.updatedAt))
        return std::nullopt;
    ReadNumber(values, "last_shipped", status.lastShipped);
    ReadNumber(values, "records_behind", status.recordsBehind);
    ReadNumber(values, "behind_since", status.behindSince);
    ReadNumber(values, "last_error_at", status.lastErrorAt);
    const auto error = values.find("last_error");
    if (error != values.end())
        status.lastError = error->second;
    return status;
}

void WriteShipStatus(const std::string& folder, const TShipStatus& status)
{
    std::ostringstream text;
    text << "updated_at=" << DoubleText(status.updatedAt) << "\nlast_shipped=" << DoubleText(status.lastShipped)
         << "\nrecords_behind=" << status.recordsBehind << "\nbehind_since=" << DoubleText(status.behindSince)
         << "\nlast_error_at=" << DoubleText(status.lastErrorAt) << "\nlast_error=" << OneLine(status.lastError)
         << "\n";
    WriteFileAtomically(folder, "status", text.str());
}

namespace {

std::string MomentText(TDateTime moment)
{
    const TDateTimeParts parts = DecodeDateTime(moment);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", parts.year, parts.month, parts.day,
                  parts.hour, parts.minute, parts.second);
    return buffer;
}

} // namespace

std::string ShipStatusText(const std::optional<TShipStatus>& status, TDateTime now)
{
    if (!status)
        return "Shipping to the head office: not running on this computer.";
    // kNoDateTime marks "never". Every other moment goes through MomentText.
    std::string text = "Last shipped: " + (status->lastShipped == kNoDateTime ? std::string("never")
                                                                                : MomentText(status->lastShipped));
    if (status->recordsBehind == 0) {
        text += "\nUp to date.";
    } else {
        text += "\nBehind: " + std::to_string(status->recordsBehind) + " record(s)";
        if (status->behindSince != kNoDateTime) {
            // TDateTime differences are in days, so multiplying by 24·60 gives minutes. Half a day
            // behind gives 720. A clock set back below behindSince would give a negative count,
            // which is shown as 0.
            const auto minutes = static_cast<long long>((now - status->behindSince) * 24 * 60);
            text += ", the oldest from " + std::to_string(std::max(0LL, minutes)) + " minute(s) ago";
        }
        text += ".";
    }
    if (!status->lastError.empty())
        text += "\nLast error (" + MomentText(status->lastErrorAt) + "): " + status->lastError;
    return text;
}

TShipLock::TShipLock(const std::string& folder)
{
    const std::string path = folder + "ship.lock";
    // The file is created if missing and reused if it exists. The lock belongs to this descriptor,
    // so closing it in the destructor frees the lock.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        throw EInOutError(SystemError("Cannot open", path));
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
        throw EShipRefused("Another shipper is already running with the state folder " + folder +
                           ": this one stops.");
    }
}

TShipLock::~TShipLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace zentova
