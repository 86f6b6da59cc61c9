// Data files that could not be read whole. The bytes a reader cannot parse are never cut or
// rewritten: the whole original is kept as a copy beside the file ("DAT.dynamic.damaged", then
// ".damaged2" ...), the staff are told the file, the byte offset and where the copy is, and the
// program goes on with what could be read. One place serves every data file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zentova {

// Copies the whole file at `path` to the first free name `path` + "." + `tag` (then tag + "2",
// tag + "3" ...) and returns the copy's path. When the latest copy already holds the very same
// bytes, no new one is made and its path is returned. Raises EInOutError when the copy cannot be
// made; the file itself is never touched.
std::string KeepDamagedCopy(const std::string& path, const std::string& tag = "damaged");

// Moves the file aside to the first free "damaged" name instead (a file the program starts
// afresh without) and returns where it went.
std::string MoveDamagedFile(const std::string& path);

// A login's name as the staff read it ("number 1004" for one the system has no name for).
std::string LoginName(uid_t login);

// Whether this program keeps the data folder (a server or standalone terminal, the default) or
// only uses one that another terminal keeps (a client or browser-ordering instance). A terminal
// that does not keep the folder moves no data file aside, keeps no copies there and never saves
// over a file that did not read: it tells the staff and goes on without what did not read, and
// the keeping terminal sets the file aside or mends it when it next starts.
void SetKeepsDataFolder(bool keeps);
bool KeepsDataFolder();

// The start-up check of the data folder. Every link in it, whatever its name (and every second
// name of a file elsewhere), and every "*.dynamic" entry that is not a regular file (a folder, a
// device) is moved aside to its first free "damaged" name, the entry itself and never what a link
// names, and told to the staff: the program starts without it. A data file this login may not
// read is not damaged: it stays where it is, left alone (neither read nor saved over, so no
// counter starts again), and the staff are told who owns it and how to give the shop's group its
// rights. A data file (or the folder) this login may read but not change is named as well, so
// that it is found at the start and not at a payment. A terminal that does not keep the folder
// moves nothing and leaves such entries alone (see LeaveDataFileAlone). Returns the texts told.
std::vector<std::string> SetAsideIrregularDataFiles(const std::string& folder);

// The staff's message about a damaged file.
std::string DamagedFileText(const std::string& path, std::uint64_t offset, const std::string& copy,
                            const std::string& consequence);

// Keeps the copy and tells the staff through the installed reporter; returns the copy's path.
// A copy that cannot be made is raised before anything is told or written. A terminal that does
// not keep the data folder makes no copy (and returns none): it tells the staff and leaves the
// file alone, so that it never saves over it.
std::string ReportDamagedFile(const std::string& path, std::uint64_t offset, const std::string& consequence);

// Tells the staff a text about a data file (the shell installs the soft-error alert). Texts told
// while none is installed (during start-up) wait and go to the reporter once it is installed.
using TDamageReporter = std::function<void(const std::string& text)>;
void SetDamageReporter(TDamageReporter reporter);
void TellDamage(const std::string& text);

// A record-by-record reader of bytes in memory that goes on past damage. `parse` reads the record
// at an offset and returns the offset after it, or 0 when no record reads cleanly there.
struct TRecordSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};
struct TRecordScan {
    // The records that read cleanly, in file order.
    std::vector<TRecordSpan> records;
    // Where unreadable bytes begin, and where they end (the next clean record or the end).
    std::vector<TRecordSpan> damaged;
};
using TParseAt = std::function<std::uint64_t(std::uint64_t offset)>;
// Reads records with `parse` from `begin` to `end`. Where one cannot be read, the scan looks
// forward byte by byte for an offset at which `probe` (a stricter parse: only records as the
// program writes them) reads `chain` records in a row, or records up to the end exactly, and
// goes on there; the bytes in between are listed as damaged.
TRecordScan ScanRecords(std::uint64_t begin, std::uint64_t end, const TParseAt& parse, const TParseAt& probe,
                        int chain = 3);
// True when the records from `offset` read cleanly `chain` times in a row or up to `end` exactly.
bool RecordsChain(std::uint64_t offset, std::uint64_t end, const TParseAt& parse, int chain = 3);

// Reads the whole file into memory; empty when it does not exist.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

} // namespace zentova
