// The transaction record: written field by field through the record primitives, read by a
// bounds-checked parse of blocks held in memory (the sales file is the program's largest file).
#include "sales/transaction_record.h"

#include "store/record_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zentova {

namespace {

// The size of one Refill read, 1 MiB. A record longer than the bytes held makes Refill ask for
// twice the kept bytes instead.
constexpr std::size_t kBlockSize = 1 << 20;
// The byte count of a stock-detail list is a word: at most this many doubles fit.
constexpr std::size_t kMaxDetailDoubles = 0xFFFF / sizeof(double);
// The largest value a word count field holds. Order lines and detail lists beyond it are cut when
// a record is written.
constexpr std::size_t kMaxCount16 = 0xFFFF;

// Little-endian fields over bytes in memory. A read beyond the end marks the cursor short and
// gives zeros, so a record is parsed to its end and judged once.
class TByteCursor {
public:
    TByteCursor(const std::uint8_t* begin, const std::uint8_t* end) : m_position(begin), m_end(end) {}

    bool Short() const { return m_short; }
    const std::uint8_t* Position() const { return m_position; }
    std::size_t Remaining() const { return static_cast<std::size_t>(m_end - m_position); }

    // Take moves past the field first, so the field's bytes sit at m_position - width to
    // m_position - 1. The loop builds the value from the highest byte down. Example: bytes 01 02
    // give 0x0201.
    std::uint64_t Number(int width)
    {
        if (!Take(static_cast<std::size_t>(width)))
            return 0;
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | m_position[i - width];
        return value;
    }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Number(1)); }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Number(2)); }
    std::uint32_t Cardinal() { return static_cast<std::uint32_t>(Number(4)); }
    // The eight bytes are taken as the double's bit pattern, not converted as a number.
    double Double()
    {
        const std::uint64_t bits = Number(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A length prefix of `width` bytes, then that many characters. When the bytes run out, the
    // text is left empty.
    void String(TStringWidth width, std::string& text)
    {
        const auto length = static_cast<std::size_t>(Number(width));
        if (Take(length))
            text.assign(reinterpret_cast<const char*>(m_position - length), length);
        else
            text.clear();
    }
    void Skip(std::size_t count) { Take(count); }

private:
    // Once short, every later Take fails, so every field after the first overrun reads as zero.
    bool Take(std::size_t count)
    {
        if (m_short || count > Remaining()) {
            m_short = true;
            return false;
        }
        m_position += count;
        return true;
    }

    const std::uint8_t* m_position;
    const std::uint8_t* m_end;
    bool m_short = false;
};

// A line is a category byte, an item byte, a double value, a word count of detail lists, and then
// each list as a word byte count followed by its doubles.
void ParseLine(TByteCursor& in, tordlistitem& line)
{
    line.category = in.Byte();
    line.item = in.Byte();
    line.value = in.Double();
    const std::uint16_t lists = in.Word();
    // Each list takes at least its 2-byte count: a damaged count stops at the end of the block.
    line.details.resize(std::min<std::size_t>(lists, in.Remaining() / 2 + 1));
    for (auto& list : line.details) {
        const std::uint16_t bytes = in.Word();
        // The list is capped by the bytes left. A byte count that is not a multiple of 8 leaves a
        // remainder for the Skip below. Example: 20 bytes give 2 doubles and 4 skipped bytes.
        list.resize(std::min<std::size_t>(bytes, in.Remaining()) / sizeof(double));
        for (auto& value : list)
            value = in.Double();
        in.Skip(bytes - list.size() * sizeof(double));
        if (in.Short())
            return;
    }
    // The count was capped above, so the bytes cannot hold all the lists. Skipping past the end
    // marks the cursor short, and the record fails.
    if (line.details.size() < lists)
        in.Skip(in.Remaining() + 1);
}

// What the extension block of a parsed record looked like.
struct TExtensionSeen {
    std::uint16_t version = 0;
    bool unusedZero = false;
};

// Parses one record; false when the bytes end inside it.
bool ParseRecord(TByteCursor& in, TTransExtension extension, transrec& record, TExtensionSeen* seen = nullptr)
{
    record.number = in.Cardinal();
    record.dateTime = in.Double();
    record.menuVersion = in.Cardinal();
    record.table = in.Byte();
    in.String(kString1, record.receiptHeader);
    in.String(kString2, record.user);
    const std::uint16_t lines = in.Word();
    // Every line takes at least 12 bytes: a damaged count cannot make a huge list.
    auto& orderLines = record.order.lines;
    orderLines.resize(std::min<std::size_t>(lines, in.Remaining() / 12 + 1));
    for (auto& line : orderLines) {
        ParseLine(in, line);
        if (in.Short())
            return false;
    }
    // As in ParseLine, a count the bytes could not hold means the record is cut short.
    if (orderLines.size() < lines)
        return false;
    record.gratuity = in.Double();
    record.tendered = in.Double();

    // What a record does not store keeps the value of a new transaction.
    static const transrec fresh;
    // The caller's record may still hold a previous parse's values. Each field the block below may
    // not set is reset first.
    record.order.orderNumber = 0;
    record.rounding = fresh.rounding;
    record.alwaysRoundDown = fresh.alwaysRoundDown;
    record.paymentType.clear();
    record.registeredForVat = fresh.registeredForVat;
    record.vatName = fresh.vatName;
    // The extension block is a cardinal read as the order number, then a version word, then the
    // fields each version adds.
    if (extension == TTransExtension::Present) {
        record.order.orderNumber = in.Cardinal();
        const std::uint16_t version = in.Word();
        if (seen)
            seen->version = version;
        // Version 1 adds rounding, the round-down flag, the payment type and 17 unused bytes.
        if (version >= 1) {
            record.rounding = in.Byte();
            record.alwaysRoundDown = in.Byte() != 0;
            in.String(kString2, record.paymentType);
            constexpr std::size_t kUnused = 1 + 8 + 8;
            // The unused bytes are only checked when they are all there. When they are not, Skip
            // marks the cursor short.
            if (seen && in.Remaining() >= kUnused) {
                const std::uint8_t* unused = in.Position();
                seen->unusedZero = std::all_of(unused, unused + kUnused, [](std::uint8_t b) { return b == 0; });
            }
            in.Skip(kUnused);
        }
        if (version >= 2)
            record.registeredForVat = in.Byte() != 0;
        if (version >= 3)
            in.String(kString1, record.vatName);
    }
    // A short read anywhere, even in the last field, fails the whole record.
    return !in.Short();
}

void WriteCardinal(TFileChannel& file, std::uint32_t value)
{
    blockwriteinteger(file, static_cast<std::int32_t>(value));
}

} // namespace

// The fields are written in the order ParseRecord reads them with the extension block present.
void WriteTransRecord(TFileChannel& file, const transrec& record)
{
    WriteCardinal(file, record.number);
    blockwritedatetime(file, record.dateTime);
    WriteCardinal(file, record.menuVersion);
    blockwritebyte(file, record.table);
    blockwritestr(file, record.receiptHeader, kString1);
    blockwritestr(file, record.user, kString2);
    const auto& lines = record.order.lines;
    const std::size_t lineCount = std::min(lines.size(), kMaxCount16);
    blockwriteword(file, static_cast<std::uint16_t>(lineCount));
    for (std::size_t i = 0; i < lineCount; ++i) {
        const auto& line = lines[i];
        blockwritebyte(file, line.category);
        blockwritebyte(file, line.item);
        blockwritedouble(file, line.value);
        const std::size_t listCount = std::min(line.details.size(), kMaxCount16);
        blockwriteword(file, static_cast<std::uint16_t>(listCount));
        for (std::size_t j = 0; j < listCount; ++j) {
            const auto& list = line.details[j];
            const std::size_t doubles = std::min(list.size(), kMaxDetailDoubles);
            // The byte count must fit a word: at most 8191 doubles, which is 65528 bytes.
            blockwriteword(file, static_cast<std::uint16_t>(doubles * sizeof(double)));
            for (std::size_t k = 0; k < doubles; ++k)
                blockwritedouble(file, list[k]);
        }
    }
    blockwritedouble(file, record.gratuity);
    blockwritedouble(file, record.tendered);
    WriteCardinal(file, record.VatRules());
    blockwriteword(file, kTransExtensionVersion);
    blockwritebyte(file, record.rounding);
    blockwritebool(file, record.alwaysRoundDown);
    blockwritestr(file, record.paymentType, kString2);
    // These are the 17 unused bytes: a byte and two doubles, all zero, which WrittenExtensionBlock
    // checks.
    blockwritebyte(file, 0);
    blockwritedouble(file, 0);
    blockwritedouble(file, 0);
    blockwritebool(file, record.registeredForVat);
    blockwritestr(file, record.vatName, kString1);
}

// Returns 0 for an empty range as well as for a record cut short. A nonzero result is the record's
// length, so the next record starts at begin plus that length.
std::size_t ParseTransRecord(const std::uint8_t* begin, const std::uint8_t* end, TTransExtension extension,
                             transrec& record)
{
    TByteCursor in(begin, end);
    if (begin >= end || !ParseRecord(in, extension, record))
        return 0;
    return static_cast<std::size_t>(in.Position() - begin);
}

// A version below 1 leaves unusedZero false, so only a version-3 block with its 17 bytes zero
// passes.
bool WrittenExtensionBlock(const std::uint8_t* begin, const std::uint8_t* end)
{
    TByteCursor in(begin, end);
    transrec record;
    TExtensionSeen seen;
    return begin < end && ParseRecord(in, TTransExtension::Present, record, &seen) &&
           seen.version == kTransExtensionVersion && seen.unusedZero;
}

// The parse must use exactly the bytes from begin to end. A record followed by more bytes, or cut
// short, fails.
bool ProgramsTransRecord(const std::uint8_t* begin, const std::uint8_t* end, TTransExtension extension)
{
    transrec record;
    return extension == TTransExtension::Present &&
           ParseTransRecord(begin, end, extension, record) == static_cast<std::size_t>(end - begin) &&
           WrittenExtensionBlock(begin, end) && PlausibleTransRecord(record);
}

bool PlausibleTransRecord(const transrec& record)
{
    // 1 January 1900 to 31 December 9999.
    constexpr double kFirstDay = 2;
    constexpr double kLastDay = 2958466;
    // The negated comparison also rejects a NaN date, which fails both tests.
    if (!(record.dateTime >= kFirstDay && record.dateTime < kLastDay))
        return false;
    if (!std::isfinite(record.gratuity) || !std::isfinite(record.tendered))
        return false;
    for (const auto& line : record.order.lines)
        if (!std::isfinite(line.value))
            return false;
    return true;
}

// The reader starts at the channel's position, and m_bufferOffset maps buffer indexes to file
// offsets from there.
TTransRecordReader::TTransRecordReader(TFileChannel& file, TTransExtension extension)
    : m_file(file), m_extension(extension), m_bufferOffset(file.Position()), m_recordEnd(file.Position())
{
}

bool TTransRecordReader::Refill()
{
    // Reading continues from the channel's position, which is always just after the last byte put
    // in the buffer.
    const std::uint64_t unread = m_file.FileSize() - m_file.Position();
    if (unread == 0)
        return false;
    // Keep the bytes of the record begun, at the front of the block.
    const std::size_t kept = m_filled - m_parsed;
    // Example: with 1,000,000 bytes parsed of a full 1 MiB block, the 48,576 left move to the
    // front and m_bufferOffset rises by 1,000,000. Up to 1,000,000 new bytes then follow them.
    if (m_parsed > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_parsed, kept);
        m_bufferOffset += m_parsed;
        m_parsed = 0;
        m_filled = kept;
    }
    // A record larger than a block grows the block; never beyond what the file still holds.
    const std::size_t wanted = std::max(kBlockSize, kept * 2);
    // When nothing was parsed and 1 MiB is kept, wanted is 2 MiB, so another 1 MiB is read.
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(unread, wanted - kept));
    m_buffer.resize(kept + take);
    m_file.Read(m_buffer.data() + kept, take);
    m_filled = kept + take;
    return true;
}

bool TTransRecordReader::Next(transrec& record)
{
    if (m_cutShort)
        return false;
    for (;;) {
        // A failed parse refills the buffer and parses the record again from its first byte.
        TByteCursor in(m_buffer.data() + m_parsed, m_buffer.data() + m_filled);
        if (m_filled > m_parsed && ParseRecord(in, m_extension, record)) {
            const auto length = static_cast<std::size_t>(in.Position() - (m_buffer.data() + m_parsed));
            m_recordStart = m_bufferOffset + m_parsed;
            m_recordEnd = m_recordStart + length;
            m_parsed += length;
            return true;
        }
        if (!Refill()) {
            // Bytes left unparsed at the end of the file are a record cut short. The flag makes
            // every later Next return false.
            m_cutShort = m_filled > m_parsed;
            return false;
        }
    }
}

} // namespace zentova
