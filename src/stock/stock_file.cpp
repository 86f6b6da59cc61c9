// Reading and writing the stock file through the store's channel and record primitives.
#include "stock/stock_file.h"

#include "common/exception.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/file_channel.h"
#include "store/record_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace zentova {

namespace {

constexpr std::size_t kBatchBytes = 2 + 3 * 8;
constexpr std::uint8_t kUnitCount = 12;

// Fields of an item record over the file's bytes in memory.
class TItemCursor {
public:
    TItemCursor(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) : m_bytes(bytes), m_offset(offset) {}

    std::uint64_t Offset() const { return m_offset; }
    bool Has(std::uint64_t count) const { return m_offset <= m_bytes.size() && m_bytes.size() - m_offset >= count; }
    std::uint64_t Number(int width)
    {
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | m_bytes[m_offset + i];
        m_offset += width;
        return value;
    }
    double Double()
    {
        const std::uint64_t bits = Number(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    bool String(std::string& text)
    {
        if (!Has(1))
            return false;
        const auto length = static_cast<std::size_t>(Number(1));
        if (!Has(length))
            return false;
        text.assign(reinterpret_cast<const char*>(m_bytes.data() + m_offset), length);
        m_offset += length;
        return true;
    }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::uint64_t m_offset;
};

bool ReadItemHead(TItemCursor& in, stockrec& item)
{
    if (!in.String(item.Name) || !in.Has(2))
        return false;
    item.UnitIndex = static_cast<std::uint8_t>(in.Number(1));
    item.Listed = static_cast<std::uint8_t>(in.Number(1));
    if (!in.String(item.Supplier) || !in.Has(8))
        return false;
    item.OrderUnitSize = in.Double();
    return true;
}

bool ReadBatch(TItemCursor& in, stockrec& item)
{
    stockprrec batch;
    batch.Quantity = in.Double();
    batch.UnitPrice = in.Double();
    batch.Received = in.Double();
    item.Batches.push_back(batch);
    return true;
}

// Whether a batch's number must be the one the program writes there (0, 1, 2 ...). A file read
// as it stands takes any number; where the file is damaged, another number tells that the record
// went astray.
enum class TBatchNumbers { Any, Counted };

// Reads the item at the cursor; false when the bytes end inside it.
bool ReadItem(TItemCursor& in, stockrec& item, TBatchNumbers numbers)
{
    if (!ReadItemHead(in, item))
        return false;
    for (std::uint64_t number = 0;; ++number) {
        if (!in.Has(2))
            return false;
        const std::uint64_t word = in.Number(2);
        if (word == kEndOfBatches)
            return true;
        if ((numbers == TBatchNumbers::Counted && word != number) || !in.Has(kBatchBytes - 2))
            return false;
        ReadBatch(in, item);
    }
}

// Text as the program's forms write it: no control characters.
bool PlainName(const std::string& text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Amounts no shop keeps; bytes of text read as a number mostly come out far beyond them.
constexpr double kMaxAmount = 1e15;

bool PlausibleAmount(double value)
{
    return std::isfinite(value) && std::fabs(value) < kMaxAmount;
}

// A date the program writes for a batch: none (-1 or 0), else a day from 1900 to 9999.
bool PlausibleDate(double value)
{
    return value == -1 || value == 0 || (value >= 1 && value < 2958466);
}

// An item as the program writes it: a plain name and supplier, a known unit, a listed flag of 0
// or 1, amounts within reason and real dates.
bool Plausible(const stockrec& item)
{
    if (item.Name.empty() || !PlainName(item.Name) || !PlainName(item.Supplier) || item.UnitIndex >= kUnitCount ||
        item.Listed > 1 || !PlausibleAmount(item.OrderUnitSize))
        return false;
    for (const stockprrec& batch : item.Batches)
        if (!PlausibleAmount(batch.Quantity) || !PlausibleAmount(batch.UnitPrice) || !PlausibleDate(batch.Received))
            return false;
    return true;
}

// An item at `start` that reads whole up to `end` but for its end mark, which is damaged: the
// item with its batches, or none when it does not fit so.
std::optional<stockrec> ItemWithDamagedMark(const std::vector<std::uint8_t>& bytes, std::uint64_t start,
                                            std::uint64_t end)
{
    TItemCursor in(bytes, start);
    stockrec item;
    if (!ReadItemHead(in, item))
        return std::nullopt;
    for (std::uint64_t number = 0; in.Offset() + 2 < end; ++number) {
        if (end - in.Offset() < kBatchBytes + 2 || in.Number(2) != number)
            return std::nullopt;
        ReadBatch(in, item);
    }
    if (in.Offset() + 2 != end || !Plausible(item))
        return std::nullopt;
    item.Name = SalesStockFilter(item.Name);
    return item;
}

void WriteItem(TFileChannel& file, const stockrec& item)
{
    blockwritestr(file, item.Name, kString1);
    blockwritebyte(file, item.UnitIndex);
    blockwritebyte(file, item.Listed);
    blockwritestr(file, item.Supplier, kString1);
    blockwritedouble(file, item.OrderUnitSize);
    std::uint16_t number = 0;
    for (const auto& batch : item.Batches) {
        blockwriteword(file, number++);
        blockwritedouble(file, batch.Quantity);
        blockwritedouble(file, batch.UnitPrice);
        blockwritedatetime(file, batch.Received);
    }
    blockwriteword(file, kEndOfBatches);
}

} // namespace

namespace {

// Every item as the file stands, when all of them read to the file's end as the program writes
// them.
bool ReadWholeItems(const std::vector<std::uint8_t>& bytes, stockarray& items)
{
    TItemCursor in(bytes, 0);
    while (in.Offset() < bytes.size()) {
        stockrec item;
        if (!ReadItem(in, item, TBatchNumbers::Any) || !Plausible(item))
            return false;
        item.Name = SalesStockFilter(item.Name);
        items.push_back(std::move(item));
    }
    return true;
}

} // namespace

void ReadStockFile(const std::string& code, stockarray& items)
{
    items.clear();
    const std::string path = DynCompat(code);
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    // No stock is saved as no file: a file of no bytes lost what it held.
    if (bytes.empty() && DataFileExists(path)) {
        ReportDamagedFile(path, 0, "The file is empty, so the shop starts without inventory items.");
        return;
    }
    if (ReadWholeItems(bytes, items))
        return;
    items.clear();
    stockrec item;
    const TParseAt parse = [&](std::uint64_t offset) -> std::uint64_t {
        item = {};
        TItemCursor in(bytes, offset);
        return ReadItem(in, item, TBatchNumbers::Counted) ? in.Offset() : 0;
    };
    const TParseAt probe = [&](std::uint64_t offset) -> std::uint64_t {
        const std::uint64_t next = parse(offset);
        return next != 0 && Plausible(item) ? next : 0;
    };
    // Past damage only items as the program writes them count, so that bytes of several items
    // never pass for one.
    const TRecordScan scan = ScanRecords(0, bytes.size(), probe, probe, 2);
    auto damaged = scan.damaged.begin();
    const auto keepDamagedBefore = [&](std::uint64_t offset) {
        for (; damaged != scan.damaged.end() && damaged->start < offset; ++damaged)
            if (auto kept = ItemWithDamagedMark(bytes, damaged->start, damaged->end))
                items.push_back(std::move(*kept));
    };
    for (const TRecordSpan& span : scan.records) {
        keepDamagedBefore(span.start);
        parse(span.start);
        item.Name = SalesStockFilter(item.Name);
        items.push_back(std::move(item));
    }
    keepDamagedBefore(bytes.size());
    if (!scan.damaged.empty())
        ReportDamagedFile(path, scan.damaged.front().start,
                          "The stock goes on with the " + std::to_string(items.size()) +
                              " inventory items that could be read.");
}

void WriteStockFile(const std::string& code, const stockarray& items)
{
    if (items.empty()) {
        RemoveDataFile(DynCompat(code));
        return;
    }
    WriteStockFileAt(DynCompat(code), items);
}

void WriteStockFileAt(const std::string& path, const stockarray& items)
{
    for (const auto& item : items)
        if (item.Batches.size() >= kEndOfBatches)
            throw ERangeError("Too many batches in inventory item " + item.Name + ".");
    TFileChannel file;
    file.OpenRewrite(path);
    for (const auto& item : items)
        WriteItem(file, item);
    file.Close();
}

} // namespace zentova
