// The transaction files: "DAT" (sales) and the purchase files "SPT", "RCV", "PHF", "PDF", which
// share one layout: a header (the file's own counter, the number of records) and the records.
// Appending, reading a period into memory, rewriting from memory, and the start-up conversion.
// Which counter a file keeps is its caller's business: every writer is given the counter to
// store, and every reader returns the counter it found.
#pragma once

#include "sales/transaction.h"
#include "store/settings.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

// What a long read or write shows meanwhile; every step is optional. The reader and the writer
// report every 1,024 records and at their end.
class TTransProgress {
public:
    virtual ~TTransProgress() = default;
    // The loading animation, for files of more than 1,024 records.
    virtual void ShowLoadingAnimation() {}
    virtual void HideLoadingAnimation() {}
    // The progress bar at `position` of `maximum`: reading counts up, writing counts down.
    virtual void ShowProgress(std::uint64_t /*position*/, std::uint64_t /*maximum*/) {}
    virtual void HideProgress() {}
};

// Transactions read from a file, in file order, with the records the read left out (outside
// the period, below the menu version, beyond the maximum count) kept aside in their places, so
// that writing the list back loses none of them.
class TTransArray {
public:
    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    transrec& operator[](std::size_t index) { return m_records[index]; }
    const transrec& operator[](std::size_t index) const { return m_records[index]; }
    auto begin() { return m_records.begin(); }
    auto end() { return m_records.end(); }
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

    // Appends a transaction after every record of the list, the left-out ones included.
    void Add(transrec record) { m_records.push_back(std::move(record)); }
    // Removes one transaction; the left-out records keep their places. The list remembers it,
    // so that reading the file again does not bring it back (KeepAppendedSince).
    void Remove(std::size_t index);

    // The counter to continue with: the file's, raised over any repaired numbers.
    std::uint32_t Counter() const { return m_counter; }
    // The number of records the file's header gives.
    std::uint32_t HeaderCount() const { return m_headerCount; }
    std::size_t LeftOutCount() const { return m_leftOut.size(); }

    // Every record in file order: the list's and the left-out ones.
    void ForEachInFileOrder(const std::function<void(const transrec&)>& visit) const;

    // `fresh` is the same file read again: the records it holds beyond those this list read
    // (kept, left out or removed since) were appended meanwhile, by this terminal or another,
    // and join the list at its end in file order. Returns how many joined.
    std::size_t KeepAppendedSince(const TTransArray& fresh);

private:
    friend class TTransArrayBuilder;

    struct TLeftOut {
        // The index in the list of the transaction that followed it in the file.
        std::size_t before;
        transrec record;
    };

    std::vector<transrec> m_records;
    std::vector<TLeftOut> m_leftOut;
    // What identifies each removed transaction (RecordIdentity).
    std::vector<std::uint64_t> m_removed;
    std::uint32_t m_counter = 0;
    std::uint32_t m_headerCount = 0;
};

// A record's identity: its number, moment, table, user, menu version and lines, hashed. Two
// sales alike in all of them are one sale written twice.
std::uint64_t RecordIdentity(const transrec& record);

enum class TReadScope { Records, HeaderOnly };
// Whether records the read leaves out are kept for writing back. A list that is never written
// back (a report) can drop them and save the memory.
enum class TLeftOutRecords { Keep, Drop };

struct TTransReadOptions {
    TReadScope scope = TReadScope::Records;
    std::uint32_t maximumCount = std::numeric_limits<std::uint32_t>::max();
    // Records dated before the later of this and (now - lookBackDays) are left out.
    TDateTime from = std::numeric_limits<double>::lowest();
    // The setting "Max Look Back Period" in days.
    std::uint32_t lookBackDays = 9999;
    std::uint32_t minimumMenuVersion = 0;
    TLeftOutRecords leftOut = TLeftOutRecords::Keep;
    TTransProgress* progress = nullptr;
};

// Reads a transaction file. A missing file gives an empty list with counter 0. In the sales
// file, numbers that do not rise are repaired as they are read (each becomes the one before + 1)
// and the counter is raised to the last number; new-lines markers are dropped from every record.
// The records carry extension blocks only once the marker "ERB" exists.
TTransArray ReadTransArray(const std::string& code, const TTransReadOptions& options = {});

// Appends one record and stores `counter` as the file's counter, creating the file when it is
// missing. A crash at any moment leaves the file with all earlier records, with or without this
// one; an earlier crash's torn tail is cut off first. The time taken does not depend on the
// file's size.
void AddTransDirect(const transrec& record, const std::string& code, std::uint32_t counter);

// What a missing file means to StoredCounter: no records yet, or a fault (the file was there).
enum class TMissingFile { CountsZero, Raises };
// The counter a file holds now: its header's, or the number of the last record when that is
// higher, a whole record the header does not count yet included (read through the tail hint;
// without one the header alone answers). The sales counter is read this way under the write
// token, since the other terminals append to the same file.
std::uint32_t StoredCounter(const std::string& code, TMissingFile missing = TMissingFile::CountsZero);

// Settles what an append stopped short left (at the start, before the file is used, never on a
// client): a whole record the header does not count yet is counted, with the counter raised to
// its number; a record cut short is cut off; a file that holds anything else is mended once as
// an append would. The tail hint is written anew, so that appends and reads then take their
// quick way.
void SettleTransFile(const std::string& code);

// Takes back the append of `record` when it is the file's last committed record: the header
// counts one record fewer under `counter`, then the file ends where it ended before. For a sale
// whose other half could not be saved. False (nothing changed) when the last record is another.
bool TakeBackTrans(const transrec& record, const std::string& code, std::uint32_t counter);

// Rewrites the file from the list (with its left-out records) and `counter`, atomically. The
// stock file belongs to a later layer: callers save it afterwards.
void WriteTransArray(const TTransArray& list, const std::string& code, std::uint32_t counter,
                     TTransProgress* progress = nullptr);

// Gives back the stock of a reversed transaction's lines.
struct TStockGiveBack {
    // One sold line of a transaction made with `menuVersion`.
    std::function<void(const tordlistitem& line, std::uint32_t menuVersion)> giveBack;
};

// Reverses transaction `index` of the list: the stock of every item line goes back and the
// transaction leaves the list. Returns the row to select next: the same index (now the next
// transaction), the one before when the last was removed, none when the list is empty. Neither
// the file nor the stock file changes here: both are saved when the list is written back, so
// that dropping the list and reloading the stock undoes the reversal.
std::optional<std::size_t> TransRemove(TTransArray& list, std::size_t index, const TStockGiveBack& stock);

// The start-up read of one file: while either marker "ERA" or "ERB" is missing (never on a
// client) it is converted to the current layout, unless it already reads cleanly in that layout;
// otherwise only its header is read. A conversion first keeps the original as
// "<file>.unconverted"; a file that does not read whole in the old layout either is not
// converted (the staff are told, `settled` is set false). Returns the file's counter.
std::uint32_t RewriteTrans(const std::string& code, TTerminalRole role, TTransProgress* progress = nullptr,
                           bool* settled = nullptr);

struct TStartupCounters {
    // The counter of "DAT".
    std::uint32_t sales = 0;
    // The counter of "SPT".
    std::uint32_t purchase = 0;
};

// RewriteTrans for "DAT", "RCV", "PHF" and "SPT" in this order, then (not on a client, and
// only when every file was settled) the markers are made so that the conversion happens once.
TStartupCounters LoadTransactionFiles(TTerminalRole role, TTransProgress* progress = nullptr);

} // namespace zentova
