// Scanning a transaction file record by record, past damage.
#include "sales/transaction_scan.h"

#include <algorithm>
#include <atomic>
#include <tuple>

namespace zentova {

namespace {

std::atomic<std::uint64_t> g_scans{0};

std::uint32_t Cardinal(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

} // namespace

std::uint64_t TTransFileScan::FirstFault() const
{
    // The count field of the header, when the records themselves read cleanly but do not match it.
    constexpr std::uint64_t kCountField = 4;
    std::uint64_t fault = kCountField;
    if (records.size() > headerCount)
        fault = records[headerCount].start;
    if (!damaged.empty())
        fault = records.size() > headerCount ? std::min(fault, damaged.front().start) : damaged.front().start;
    return fault;
}

std::uint64_t TTransFileScan::RecordsEnd() const
{
    return records.empty() ? kTransHeaderSize : records.back().end;
}

TTransFileScan ScanTransBytes(const std::vector<std::uint8_t>& bytes, TTransExtension extension)
{
    TTransFileScan scan;
    scan.extension = extension;
    if (bytes.size() < kTransHeaderSize) {
        if (!bytes.empty())
            scan.tornTail = 0;
        return scan;
    }
    scan.headerCounter = Cardinal(bytes, 0);
    scan.headerCount = Cardinal(bytes, 4);
    const std::uint8_t* data = bytes.data();
    const std::uint8_t* end = data + bytes.size();
    transrec record;
    const TParseAt parse = [&](std::uint64_t offset) -> std::uint64_t {
        const std::size_t length = ParseTransRecord(data + offset, end, extension, record);
        return length == 0 ? 0 : offset + length;
    };
    const TParseAt probe = [&](std::uint64_t offset) -> std::uint64_t {
        const std::uint64_t next = parse(offset);
        return next != 0 && PlausibleTransRecord(record) ? next : 0;
    };
    const TRecordScan found = ScanRecords(kTransHeaderSize, bytes.size(), parse, probe);
    scan.records = found.records;
    scan.damaged = found.damaged;
    // What an append that did not finish leaves after the counted records: one record, cut short
    // or whole but not yet counted by the header.
    if (scan.damaged.empty() && scan.records.size() == std::size_t{scan.headerCount} + 1) {
        const TRecordSpan& last = scan.records.back();
        if (ProgramsTransRecord(data + last.start, data + last.end, extension)) {
            scan.uncounted = true;
        } else {
            scan.tornTail = last.start;
            scan.records.pop_back();
        }
    } else if (!scan.damaged.empty() && scan.damaged.back().end == bytes.size()) {
        const std::uint64_t start = scan.damaged.back().start;
        std::size_t before = 0;
        while (before < scan.records.size() && scan.records[before].end <= start)
            ++before;
        if (before >= scan.headerCount && before == scan.records.size()) {
            scan.tornTail = start;
            scan.damaged.pop_back();
        }
    }
    return scan;
}

TTransFileScan ScanTransFile(const std::vector<std::uint8_t>& bytes, TTransExtension preferred)
{
    g_scans.fetch_add(1, std::memory_order_relaxed);
    const auto other = preferred == TTransExtension::Present ? TTransExtension::Absent : TTransExtension::Present;
    TTransFileScan scans[] = {ScanTransBytes(bytes, preferred), ScanTransBytes(bytes, other)};
    // Bytes of one layout can happen to parse in the other: a layout that reads the file intact
    // into records like those the program writes wins, the one that leaves fewer bytes unread
    // (a torn tail included) or read only into unlike records first, else an intact one; between
    // equals the layout the program writes. A record with the extension block exactly as the
    // program writes it is its own, whatever it holds (a file rewritten from damaged records
    // keeps whatever those records were).
    const auto rank = [&](const TTransFileScan& scan) {
        std::uint64_t unread = scan.tornTail ? bytes.size() - *scan.tornTail : 0;
        for (const TRecordSpan& span : scan.damaged)
            unread += span.end - span.start;
        std::uint64_t unlike = 0;
        transrec record;
        for (const TRecordSpan& span : scan.records)
            if (ParseTransRecord(bytes.data() + span.start, bytes.data() + span.end, scan.extension, record) == 0 ||
                !(PlausibleTransRecord(record) ||
                  (scan.extension == TTransExtension::Present &&
                   WrittenExtensionBlock(bytes.data() + span.start, bytes.data() + span.end))))
                unlike += span.end - span.start;
        return std::make_tuple(scan.Intact() && unlike == 0, -static_cast<std::int64_t>(unread + unlike),
                               scan.Intact(), scan.extension == TTransExtension::Present);
    };
    return rank(scans[1]) > rank(scans[0]) ? scans[1] : scans[0];
}

std::uint64_t TransFileScans()
{
    return g_scans.load(std::memory_order_relaxed);
}

} // namespace zentova
