// The transaction files. An append writes its record first and the header after it, each made
// durable in turn, so the header never counts a record that is not whole on the disk; the
// reader trusts the header's count, and meets a record cut short as the end of the file.
#include "sales/transaction_file.h"

#include "common/text_utils.h"
#include "sales/transaction_record.h"
#include "sales/transaction_tail.h"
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
};

bool TailHintHolds(TFileChannel& file, const std::string& path, const TTransTail& hint, std::uint32_t count,
                   TTransExtension extension)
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
    transrec last;
    return reader.Next(last) && reader.RecordEnd() == hint.end;
}

// Where the header's records end: from the tail hint when it holds, otherwise by reading them.
// A header that counts records the file does not hold whole is believed only as far as they go.
TTailPlace LocateTail(TFileChannel& file, const std::string& path, std::uint32_t count, TTransExtension extension)
{
    if (const auto hint = ReadTransTail(path); hint && TailHintHolds(file, path, *hint, count, extension))
        return {count, hint->lastStart, hint->end};
    TTailPlace place;
    file.Seek(kTransHeaderSize);
    TTransRecordReader reader(file, extension);
    transrec scratch;
    while (place.count < count && reader.Next(scratch)) {
        ++place.count;
        place.lastStart = reader.RecordStart();
        place.end = reader.RecordEnd();
    }
    return place;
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

void TTransArray::Remove(std::size_t index)
{
    m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(index));
    for (auto& leftOut : m_leftOut)
        if (leftOut.before > index)
            --leftOut.before;
}

void TTransArray::ForEachInFileOrder(const std::function<void(const transrec&)>& visit) const
{
    auto leftOut = m_leftOut.begin();
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        for (; leftOut != m_leftOut.end() && leftOut->before <= i; ++leftOut)
            visit(leftOut->record);
        visit(m_records[i]);
    }
    for (; leftOut != m_leftOut.end(); ++leftOut)
        visit(leftOut->record);
}

TTransArray ReadTransArray(const std::string& code, const TTransReadOptions& options)
{
    TTransArray list;
    TTransArrayBuilder builder(list);
    const auto extension = CurrentExtension();
    TFileChannel file;
    if (!file.OpenReadIfExists(DynCompat(code)))
        return list;
    const THeader header = ReadHeader(file);
    builder.Header(header);
    if (options.scope == TReadScope::HeaderOnly)
        return list;

    TProgressShown progress(options.progress, header.count);
    const TDateTime from = std::max(options.from, Now() - options.lookBackDays);
    const bool keepLeftOut = options.leftOut == TLeftOutRecords::Keep;
    const std::uint32_t toRead = keepLeftOut ? header.count : std::min(header.count, options.maximumCount);
    const std::uint64_t fitting = (file.FileSize() - std::min(file.FileSize(), kTransHeaderSize)) / kSmallestRecord;
    builder.Reserve(static_cast<std::size_t>(std::min<std::uint64_t>({toRead, options.maximumCount, fitting})));

    file.Seek(std::min(file.FileSize(), kTransHeaderSize));
    TTransRecordReader reader(file, extension);
    TRenumbering renumbering(code);
    transrec record;
    for (std::uint32_t done = 0; done < toRead && reader.Next(record);) {
        Repair(record, renumbering);
        const bool wanted = done < options.maximumCount && record.menuVersion >= options.minimumMenuVersion &&
                            !(record.dateTime < from);
        if (wanted)
            builder.Take(std::move(record));
        else if (keepLeftOut)
            builder.LeaveOut(std::move(record));
        ++done;
        progress.Step(done, done, toRead);
    }
    builder.Counter(renumbering.Counter(header.counter));
    return list;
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
    } else {
        place = LocateTail(file, path, ReadHeader(file).count, CurrentExtension());
        if (file.FileSize() > place.end)
            file.Truncate(place.end);
    }
    // The record first, durable before the header counts it.
    file.Seek(place.end);
    WriteTransRecord(file, record);
    const TTransTail tail{0, place.count + 1, place.end, file.Position()};
    file.Flush();
    WriteHeader(file, counter, tail.count);
    file.Close();
    WriteTransTail(path, {FileInode(path), tail.count, tail.lastStart, tail.end});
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

std::uint32_t RewriteTrans(const std::string& code, TTerminalRole role, TTransProgress* progress)
{
    const bool converted = MarkerExists("ERA") && MarkerExists("ERB");
    if (role == TTerminalRole::Client || converted)
        return ReadTransArray(code, {.scope = TReadScope::HeaderOnly}).Counter();

    // Every record is carried over, whatever its date or version: the conversion loses nothing.
    const std::string path = DynCompat(code);
    TFileChannel source;
    if (!source.OpenReadIfExists(path))
        return 0;
    const THeader header = ReadHeader(source);
    TProgressShown shown(progress, header.count);
    RemoveTransTail(path);
    TFileChannel target;
    target.OpenRewrite(path);
    WriteHeader(target, header.counter, 0);

    source.Seek(std::min(source.FileSize(), kTransHeaderSize));
    TTransRecordReader reader(source, CurrentExtension());
    TRenumbering renumbering(code);
    TTransTail tail{0, 0, kTransHeaderSize, kTransHeaderSize};
    transrec record;
    while (tail.count < header.count && reader.Next(record)) {
        Repair(record, renumbering);
        tail.lastStart = target.Position();
        WriteTransRecord(target, record);
        ++tail.count;
        shown.Step(tail.count, tail.count, header.count);
    }
    const std::uint32_t counter = renumbering.Counter(header.counter);
    tail.end = target.Position();
    WriteHeader(target, counter, tail.count);
    target.Close();
    source.Close();
    tail.inode = FileInode(path);
    WriteTransTail(path, tail);
    return counter;
}

TStartupCounters LoadTransactionFiles(TTerminalRole role, TTransProgress* progress)
{
    TStartupCounters counters;
    counters.sales = RewriteTrans("DAT", role, progress);
    RewriteTrans("RCV", role, progress);
    RewriteTrans("PHF", role, progress);
    counters.purchase = RewriteTrans("SPT", role, progress);
    if (role != TTerminalRole::Client) {
        Touch(DynCompat("ERA"));
        Touch(DynCompat("ERB"));
    }
    return counters;
}

} // namespace zentova
