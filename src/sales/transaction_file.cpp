// The transaction files. An append writes its record first and the header after it, each made
// durable in turn, so the header never counts a record that is not whole on the disk; the
// reader trusts the header's count, and meets a record cut short as the end of the file.
#include "sales/transaction_file.h"

#include "common/exception.h"
#include "common/test_stop.h"
#include "common/text_utils.h"
#include "sales/transaction_record.h"
#include "sales/transaction_scan.h"
#include "sales/transaction_tail.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/record_io.h"

#include <algorithm>
#include <filesystem>

namespace zentova {

namespace {

constexpr std::uint32_t kReportEvery = 1024;
constexpr std::uint32_t kAnimationAbove = 1024;
// The smallest record: no texts, no lines, no extension block.
constexpr std::uint64_t kSmallestRecord = 4 + 8 + 4 + 1 + 1 + 2 + 2 + 8 + 8;
// A tail hint pointing at a longer last record is not worth checking: the file is scanned.
constexpr std::uint64_t kLargestCheckedRecord = 16u << 20;

bool MarkerExists(const char* code)
{
    std::error_code error;
    return std::filesystem::exists(DynCompat(code), error);
}

TTransExtension CurrentExtension()
{
    return MarkerExists("ERB") ? TTransExtension::Present : TTransExtension::Absent;
}

bool IsSalesFile(const std::string& code)
{
    return EqualStrings(code, "DAT", TMatch::Exact);
}

struct THeader {
    std::uint32_t counter = 0;
    std::uint32_t count = 0;
};

// A file too short for its header (a crash while it was being made) holds nothing.
THeader ReadHeader(TFileChannel& file)
{
    THeader header;
    if (file.FileSize() < kTransHeaderSize)
        return header;
    file.Seek(0);
    header.counter = static_cast<std::uint32_t>(blockreadinteger(file));
    header.count = static_cast<std::uint32_t>(blockreadinteger(file));
    return header;
}

void WriteHeader(TFileChannel& file, std::uint32_t counter, std::uint32_t count)
{
    file.Seek(0);
    blockwriteinteger(file, static_cast<std::int32_t>(counter));
    blockwriteinteger(file, static_cast<std::int32_t>(count));
}

// Repairs the numbers of the sales file as they are read: each must be greater than the one
// before it (0 before the first).
class TRenumbering {
public:
    explicit TRenumbering(const std::string& code) : m_active(IsSalesFile(code)) {}

    void Apply(transrec& record)
    {
        if (!m_active)
            return;
        if (record.number <= m_previous) {
            record.number = m_previous + 1;
            m_renumbered = true;
        }
        m_previous = record.number;
        m_seen = true;
    }
    std::uint32_t Counter(std::uint32_t headerCounter) const
    {
        if (!m_active || !m_seen || !(m_renumbered || m_previous > headerCounter))
            return headerCounter;
        return std::max(headerCounter, m_previous);
    }

private:
    bool m_active;
    bool m_seen = false;
    bool m_renumbered = false;
    std::uint32_t m_previous = 0;
};

// What every record read from a file goes through before anyone sees it.
void Repair(transrec& record, TRenumbering& renumbering)
{
    renumbering.Apply(record);
    std::erase_if(record.order.lines, [](const tordlistitem& line) { return line.IsNewLinesMarker(); });
}

// The loading animation for long files and the progress bar, closed however the work ends.
class TProgressShown {
public:
    TProgressShown(TTransProgress* progress, std::uint64_t records)
        : m_progress(progress), m_animation(progress && records > kAnimationAbove)
    {
        if (m_animation)
            m_progress->ShowLoadingAnimation();
    }
    ~TProgressShown()
    {
        if (!m_progress)
            return;
        m_progress->HideProgress();
        if (m_animation)
            m_progress->HideLoadingAnimation();
    }
    TProgressShown(const TProgressShown&) = delete;
    TProgressShown& operator=(const TProgressShown&) = delete;

    void Step(std::uint64_t done, std::uint64_t position, std::uint64_t maximum) const
    {
        if (m_progress && (done % kReportEvery == 0 || done == maximum))
            m_progress->ShowProgress(position, maximum);
    }

private:
    TTransProgress* m_progress;
    bool m_animation;
};

struct TTailPlace {
    std::uint32_t count = 0;
    std::uint64_t lastStart = kTransHeaderSize;
    std::uint64_t end = kTransHeaderSize;
    // The last record is one the header does not count yet (an append stopped between its record
    // and its header): `count` includes it, and this is its number.
    std::optional<std::uint32_t> uncounted;
};

// True when the hint fits the file: `last` then holds the last record (untouched for a file
// without records).
bool TailHintHolds(TFileChannel& file, const std::string& path, const TTransTail& hint, std::uint32_t count,
                   TTransExtension extension, transrec& last)
{
    if (hint.inode != FileInode(path) || hint.count != count || hint.end > file.FileSize() ||
        hint.lastStart < kTransHeaderSize || hint.lastStart > hint.end)
        return false;
    if (count == 0)
        return hint.end == kTransHeaderSize;
    if (hint.end - hint.lastStart > kLargestCheckedRecord)
        return false;
    file.Seek(hint.lastStart);
    TTransRecordReader reader(file, extension);
    return reader.Next(last) && reader.RecordEnd() == hint.end;
}

// What follows the counted records: what an append that did not finish leaves (one record cut
// short, to be cut off; one whole record the header does not count yet), or anything else.
enum class TAfterCounted { Nothing, Torn, Uncounted, Other };

// Reads the bytes from `at` to the end. A whole record that is exactly as the program writes
// one (its sale was complete, and its stock saved or waiting beside the stock file) is
// `Uncounted`, and lands in `record`; a whole record of any other kind is torn.
TAfterCounted ReadAfterCounted(TFileChannel& file, std::uint64_t at, TTransExtension extension, transrec& record)
{
    if (at >= file.FileSize())
        return TAfterCounted::Nothing;
    file.Seek(at);
    TTransRecordReader reader(file, extension);
    if (!reader.Next(record))
        return reader.CutShort() ? TAfterCounted::Torn : TAfterCounted::Other;
    if (reader.RecordEnd() != file.FileSize())
        return TAfterCounted::Other;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(reader.RecordEnd() - reader.RecordStart()));
    file.Seek(reader.RecordStart());
    file.Read(bytes.data(), bytes.size());
    return ProgramsTransRecord(bytes.data(), bytes.data() + bytes.size(), extension) ? TAfterCounted::Uncounted
                                                                                      : TAfterCounted::Torn;
}

// Where the file's records end: from the tail hint when it holds, otherwise by reading the
// counted ones; an uncounted record after them counts (`uncounted`), a torn tail lies beyond
// `end`. None when the file holds anything else: that needs the whole file read (MendTransFile).
std::optional<TTailPlace> LocateTail(TFileChannel& file, const std::string& path, std::uint32_t count,
                                     TTransExtension extension)
{
    TTailPlace place;
    transrec last;
    if (const auto hint = ReadTransTail(path); hint && TailHintHolds(file, path, *hint, count, extension, last)) {
        place = {count, hint->lastStart, hint->end, std::nullopt};
    } else {
        file.Seek(kTransHeaderSize);
        TTransRecordReader reader(file, extension);
        transrec scratch;
        while (place.count < count && reader.Next(scratch)) {
            ++place.count;
            place.lastStart = reader.RecordStart();
            place.end = reader.RecordEnd();
        }
        if (place.count < count)
            return std::nullopt;
    }
    switch (ReadAfterCounted(file, place.end, extension, last)) {
    case TAfterCounted::Nothing:
    case TAfterCounted::Torn:
        return place;
    case TAfterCounted::Uncounted:
        ++place.count;
        place.lastStart = place.end;
        place.end = file.FileSize();
        place.uncounted = last.number;
        return place;
    case TAfterCounted::Other:
        break;
    }
    return std::nullopt;
}

TTailPlace PlaceOf(const TTransFileScan& scan, std::uint64_t headerEnd = kTransHeaderSize)
{
    TTailPlace place;
    place.count = static_cast<std::uint32_t>(scan.records.size());
    place.lastStart = scan.records.empty() ? headerEnd : scan.records.back().start;
    place.end = scan.RecordsEnd();
    return place;
}

std::string RecordsText(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

// Rewrites the file from the records that read cleanly under a header that counts them: byte for
// byte as they stand when they have extension blocks, else written again with them, since every
// record appended afterwards has one and a file must keep to one layout. The whole original has
// been kept as a copy before.
TTailPlace RewriteFromRecords(const std::string& path, const std::vector<std::uint8_t>& bytes,
                              const TTransFileScan& scan)
{
    RemoveTransTail(path);
    TFileChannel file;
    file.OpenRewrite(path);
    WriteHeader(file, scan.headerCounter, static_cast<std::uint32_t>(scan.records.size()));
    TTailPlace place;
    transrec record;
    for (const TRecordSpan& span : scan.records) {
        place.lastStart = file.Position();
        if (scan.extension == TTransExtension::Present) {
            file.Write(bytes.data() + span.start, static_cast<std::size_t>(span.end - span.start));
        } else {
            ParseTransRecord(bytes.data() + span.start, bytes.data() + span.end, scan.extension, record);
            WriteTransRecord(file, record);
        }
        ++place.count;
    }
    place.end = file.Position();
    file.Close();
    WriteTransTail(path, {FileInode(path), place.count, place.lastStart, place.end});
    return place;
}

// An append found more than its counted records and a torn tail. A torn tail is cut; a file of
// records without extension blocks is first kept as "X.unconverted" and written again with them
// (the new record has one); anything else keeps a copy of the whole file, tells the staff, and
// the file goes on with every record that reads cleanly.
TTailPlace MendTransFile(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    const TTransFileScan scan = ScanTransFile(bytes, CurrentExtension());
    if (scan.Intact() && scan.extension == TTransExtension::Absent) {
        KeepDamagedCopy(path, "unconverted");
        return RewriteFromRecords(path, bytes, scan);
    }
    if (scan.Intact()) {
        const TTailPlace place = PlaceOf(scan);
        TFileChannel file;
        file.OpenAppend(path);
        if (scan.tornTail)
            file.Truncate(*scan.tornTail);
        if (scan.uncounted) {
            transrec last;
            const TRecordSpan& span = scan.records.back();
            ParseTransRecord(bytes.data() + span.start, bytes.data() + span.end, scan.extension, last);
            WriteHeader(file, std::max(scan.headerCounter, last.number), place.count);
            file.Flush();
        }
        file.Close();
        WriteTransTail(path, {FileInode(path), place.count, place.lastStart, place.end});
        return place;
    }
    ReportDamagedFile(path, scan.FirstFault(),
                      "Its header counts " + RecordsText(scan.headerCount) + "; the file goes on with the " +
                          RecordsText(scan.records.size()) + " that could still be read.");
    return RewriteFromRecords(path, bytes, scan);
}

} // namespace

// Fills a list while a file is read.
class TTransArrayBuilder {
public:
    explicit TTransArrayBuilder(TTransArray& list) : m_list(list) {}

    void Header(const THeader& header)
    {
        m_list.m_counter = header.counter;
        m_list.m_headerCount = header.count;
    }
    void Reserve(std::size_t count) { m_list.m_records.reserve(count); }
    void Take(transrec&& record) { m_list.m_records.push_back(std::move(record)); }
    void LeaveOut(transrec&& record) { m_list.m_leftOut.push_back({m_list.m_records.size(), std::move(record)}); }
    void Counter(std::uint32_t counter) { m_list.m_counter = counter; }

private:
    TTransArray& m_list;
};

namespace {

// Takes the records of a read in file order into the list: repaired, then kept or left out.
class TRecordIntake {
public:
    TRecordIntake(TTransArray& list, const std::string& code, const TTransReadOptions& options, std::uint32_t toRead)
        : m_builder(list), m_renumbering(code), m_options(options), m_toRead(toRead),
          m_from(std::max(options.from, Now() - options.lookBackDays)),
          m_keepLeftOut(options.leftOut == TLeftOutRecords::Keep)
    {
    }

    void Take(transrec& record, const TProgressShown& progress)
    {
        Repair(record, m_renumbering);
        const bool wanted = m_done < m_options.maximumCount && record.menuVersion >= m_options.minimumMenuVersion &&
                            !(record.dateTime < m_from);
        if (wanted)
            m_builder.Take(std::move(record));
        else if (m_keepLeftOut)
            m_builder.LeaveOut(std::move(record));
        ++m_done;
        progress.Step(m_done, m_done, m_toRead);
    }
    std::uint32_t Done() const { return m_done; }
    void Finish(std::uint32_t headerCounter) { m_builder.Counter(m_renumbering.Counter(headerCounter)); }
    TTransArrayBuilder& Builder() { return m_builder; }

private:
    TTransArrayBuilder m_builder;
    TRenumbering m_renumbering;
    const TTransReadOptions& m_options;
    std::uint32_t m_toRead;
    TDateTime m_from;
    bool m_keepLeftOut;
    std::uint32_t m_done = 0;
};

// The read of a file that is not simply its counted records: every record that reads cleanly
// is taken, in whichever layout the file has, and damage is reported with a copy kept.
TTransArray ReadMendedTransArray(const std::string& path, const std::string& code, const TTransReadOptions& options)
{
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    const TTransFileScan scan = ScanTransFile(bytes, CurrentExtension());
    if (!scan.Intact())
        ReportDamagedFile(path, scan.FirstFault(),
                          "Its header counts " + RecordsText(scan.headerCount) + "; only the " +
                              RecordsText(scan.records.size()) + " that could still be read are shown.");
    TTransArray list;
    const auto count = static_cast<std::uint32_t>(scan.records.size());
    const std::uint32_t toRead =
        options.leftOut == TLeftOutRecords::Keep ? count : std::min(count, options.maximumCount);
    TRecordIntake intake(list, code, options, toRead);
    intake.Builder().Header({scan.headerCounter, scan.headerCount});
    TProgressShown progress(options.progress, toRead);
    transrec record;
    for (std::uint32_t i = 0; i < toRead; ++i) {
        const TRecordSpan& span = scan.records[i];
        ParseTransRecord(bytes.data() + span.start, bytes.data() + span.end, scan.extension, record);
        intake.Take(record, progress);
    }
    intake.Finish(scan.headerCounter);
    return list;
}

} // namespace

TTransArray ReadTransArray(const std::string& code, const TTransReadOptions& options)
{
    TTransArray list;
    const auto extension = CurrentExtension();
    const std::string path = DynCompat(code);
    TFileChannel file;
    if (!file.OpenReadIfExists(path))
        return list;
    const THeader header = ReadHeader(file);
    if (options.scope == TReadScope::HeaderOnly) {
        TTransArrayBuilder(list).Header(header);
        return list;
    }
    const bool keepLeftOut = options.leftOut == TLeftOutRecords::Keep;
    const std::uint32_t toRead = keepLeftOut ? header.count : std::min(header.count, options.maximumCount);
    {
        TProgressShown progress(options.progress, header.count);
        TRecordIntake intake(list, code, options, toRead);
        intake.Builder().Header(header);
        const std::uint64_t fitting =
            (file.FileSize() - std::min(file.FileSize(), kTransHeaderSize)) / kSmallestRecord;
        intake.Builder().Reserve(
            static_cast<std::size_t>(std::min<std::uint64_t>({toRead, options.maximumCount, fitting})));

        file.Seek(std::min(file.FileSize(), kTransHeaderSize));
        TTransRecordReader reader(file, extension);
        transrec record;
        while (intake.Done() < toRead && reader.Next(record))
            intake.Take(record, progress);
        // A read of the whole file must find exactly the counted records, and after them at most
        // what an unfinished append leaves (a whole record of it is read with them); anything
        // else is read again with the file's damage looked into.
        bool intact = intake.Done() == toRead && extension == TTransExtension::Present;
        if (intact && toRead == header.count) {
            switch (ReadAfterCounted(file, std::max(reader.RecordEnd(), kTransHeaderSize), extension, record)) {
            case TAfterCounted::Uncounted:
                intake.Take(record, progress);
                break;
            case TAfterCounted::Nothing:
            case TAfterCounted::Torn:
                break;
            case TAfterCounted::Other:
                intact = false;
                break;
            }
        }
        intake.Finish(header.counter);
        if (intact || file.FileSize() < kTransHeaderSize)
            return list;
    }
    file.Close();
    return ReadMendedTransArray(path, code, options);
}

void AddTransDirect(const transrec& record, const std::string& code, std::uint32_t counter)
{
    const std::string path = DynCompat(code);
    TFileChannel file;
    file.OpenAppend(path);
    TTailPlace place;
    if (file.FileSize() < kTransHeaderSize) {
        file.Truncate(0);
        WriteHeader(file, counter, 0);
    } else if (const auto located = CurrentExtension() == TTransExtension::Present
                                        ? LocateTail(file, path, ReadHeader(file).count, TTransExtension::Present)
                                        : std::nullopt) {
        place = *located;
        if (file.FileSize() > place.end)
            file.Truncate(place.end);
    } else {
        file.Close();
        place = MendTransFile(path);
        file.OpenAppend(path);
    }
    // The record first, durable before the header counts it.
    file.Seek(place.end);
    TTransTail tail{0, place.count + 1, place.end, place.end};
    try {
        WriteTransRecord(file, record);
        tail.end = file.Position();
        file.Flush();
        StopHereForTest("sale-record-written");
        WriteHeader(file, counter, tail.count);
        file.Close();
    } catch (...) {
        // A sale not saved must not come back as an uncounted record: the bytes written go, when
        // the file still lets them.
        try {
            file.Truncate(place.end);
        } catch (const EInOutError&) {
        }
        throw;
    }
    StopHereForTest("sale-header-written");
    WriteTransTail(path, {FileInode(path), tail.count, tail.lastStart, tail.end});
}

void SettleTransFile(const std::string& code)
{
    // Before the start-up conversion the file is left to it.
    if (CurrentExtension() != TTransExtension::Present)
        return;
    const std::string path = DynCompat(code);
    TFileChannel file;
    if (!file.OpenReadIfExists(path) || file.FileSize() < kTransHeaderSize)
        return;
    const THeader header = ReadHeader(file);
    const std::optional<TTailPlace> place = LocateTail(file, path, header.count, TTransExtension::Present);
    const std::uint64_t size = file.FileSize();
    file.Close();
    if (!place) {
        MendTransFile(path);
        return;
    }
    if (place->uncounted || size > place->end) {
        TFileChannel append;
        append.OpenAppend(path);
        if (size > place->end)
            append.Truncate(place->end);
        if (place->uncounted) {
            WriteHeader(append, std::max(header.counter, *place->uncounted), place->count);
            append.Flush();
        }
        append.Close();
    }
    WriteTransTail(path, {FileInode(path), place->count, place->lastStart, place->end});
}

bool TakeBackTrans(const transrec& record, const std::string& code, std::uint32_t counter)
{
    const std::string path = DynCompat(code);
    TFileChannel file;
    if (!file.OpenReadIfExists(path) || CurrentExtension() != TTransExtension::Present)
        return false;
    const THeader header = ReadHeader(file);
    const auto place = LocateTail(file, path, header.count, TTransExtension::Present);
    if (!place || place->count == 0)
        return false;
    file.Seek(place->lastStart);
    TTransRecordReader reader(file, TTransExtension::Present);
    transrec last;
    if (!reader.Next(last) || RecordIdentity(last) != RecordIdentity(record))
        return false;
    file.Close();
    // The hint names the record taken back; the next append finds its place by reading.
    RemoveTransTail(path);
    TFileChannel append;
    append.OpenAppend(path);
    // The header first: once it counts one fewer, the record is a torn tail whatever happens.
    WriteHeader(append, counter, place->count - 1);
    append.Flush();
    append.Truncate(place->lastStart);
    append.Close();
    return true;
}

std::uint32_t StoredCounter(const std::string& code, TMissingFile missing)
{
    const std::string path = DynCompat(code);
    TFileChannel file;
    if (!file.OpenReadIfExists(path)) {
        if (missing == TMissingFile::Raises)
            throw EInOutError("The file is missing (file \"" + path + "\")");
        return 0;
    }
    const THeader header = ReadHeader(file);
    std::uint32_t counter = header.counter;
    if (CurrentExtension() != TTransExtension::Present)
        return counter;
    transrec last;
    if (const auto hint = ReadTransTail(path);
        hint && TailHintHolds(file, path, *hint, header.count, TTransExtension::Present, last)) {
        if (header.count > 0)
            counter = std::max(counter, last.number);
        // A sale whose header a stop kept from counting it has its number all the same.
        if (ReadAfterCounted(file, hint->end, TTransExtension::Present, last) == TAfterCounted::Uncounted)
            counter = std::max(counter, last.number);
    }
    return counter;
}

void WriteTransArray(const TTransArray& list, const std::string& code, std::uint32_t counter, TTransProgress* progress)
{
    const std::string path = DynCompat(code);
    const std::uint64_t count = list.size() + list.LeftOutCount();
    TProgressShown shown(progress, count);
    // A hint of the old file must not outlive it.
    RemoveTransTail(path);
    TFileChannel file;
    file.OpenRewrite(path);
    WriteHeader(file, counter, static_cast<std::uint32_t>(count));
    TTransTail tail{0, static_cast<std::uint32_t>(count), kTransHeaderSize, kTransHeaderSize};
    std::uint64_t written = 0;
    list.ForEachInFileOrder([&](const transrec& record) {
        tail.lastStart = file.Position();
        WriteTransRecord(file, record);
        ++written;
        shown.Step(written, count - written, count);
    });
    tail.end = file.Position();
    file.Close();
    tail.inode = FileInode(path);
    WriteTransTail(path, tail);
}

std::optional<std::size_t> TransRemove(TTransArray& list, std::size_t index, const TStockGiveBack& stock)
{
    const transrec& reversed = list[index];
    for (const auto& line : reversed.order.lines)
        if (line.IsItem())
            stock.giveBack(line, reversed.menuVersion);
    list.Remove(index);
    if (list.empty())
        return std::nullopt;
    return std::min(index, list.size() - 1);
}

std::uint32_t RewriteTrans(const std::string& code, TTerminalRole role, TTransProgress* progress, bool* settled)
{
    if (settled)
        *settled = true;
    const bool converted = MarkerExists("ERA") && MarkerExists("ERB");
    if (role == TTerminalRole::Client || converted)
        return ReadTransArray(code, {.scope = TReadScope::HeaderOnly}).Counter();

    const std::string path = DynCompat(code);
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    if (bytes.size() < kTransHeaderSize)
        return 0;
    // A file that already reads cleanly in the current layout is left as it is.
    const TTransFileScan current = ScanTransBytes(bytes, TTransExtension::Present);
    if (current.Intact()) {
        TRenumbering renumbering(code);
        transrec record;
        for (const TRecordSpan& span : current.records) {
            ParseTransRecord(bytes.data() + span.start, bytes.data() + span.end, TTransExtension::Present, record);
            renumbering.Apply(record);
        }
        return renumbering.Counter(current.headerCounter);
    }
    const TTransFileScan old = ScanTransBytes(bytes, TTransExtension::Absent);
    if (!old.Intact()) {
        // Converting would lose records: the file stays as it is, and so do the markers.
        ReportDamagedFile(path, std::min(current.FirstFault(), old.FirstFault()),
                          "It could not be converted to the current layout without losing records, so it is "
                          "left as it is.");
        if (settled)
            *settled = false;
        return old.headerCounter;
    }
    KeepDamagedCopy(path, "unconverted");

    // Every record is carried over, whatever its date or version: the conversion loses nothing.
    TProgressShown shown(progress, old.headerCount);
    RemoveTransTail(path);
    TFileChannel target;
    target.OpenRewrite(path);
    WriteHeader(target, old.headerCounter, 0);
    TRenumbering renumbering(code);
    TTransTail tail{0, 0, kTransHeaderSize, kTransHeaderSize};
    transrec record;
    for (const TRecordSpan& span : old.records) {
        ParseTransRecord(bytes.data() + span.start, bytes.data() + span.end, TTransExtension::Absent, record);
        Repair(record, renumbering);
        tail.lastStart = target.Position();
        WriteTransRecord(target, record);
        ++tail.count;
        shown.Step(tail.count, tail.count, old.headerCount);
    }
    const std::uint32_t counter = renumbering.Counter(old.headerCounter);
    tail.end = target.Position();
    WriteHeader(target, counter, tail.count);
    target.Close();
    tail.inode = FileInode(path);
    WriteTransTail(path, tail);
    return counter;
}

TStartupCounters LoadTransactionFiles(TTerminalRole role, TTransProgress* progress)
{
    TStartupCounters counters;
    bool settled[4] = {};
    counters.sales = RewriteTrans("DAT", role, progress, &settled[0]);
    RewriteTrans("RCV", role, progress, &settled[1]);
    RewriteTrans("PHF", role, progress, &settled[2]);
    counters.purchase = RewriteTrans("SPT", role, progress, &settled[3]);
    // A file left unconverted is looked at again at the next start.
    if (role != TTerminalRole::Client && std::all_of(std::begin(settled), std::end(settled), [](bool done) { return done; })) {
        Touch(DynCompat("ERA"));
        Touch(DynCompat("ERB"));
    }
    return counters;
}

} // namespace zentova
