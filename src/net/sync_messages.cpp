// Building and reading the terminal messages; every reader checks the length before it reads.
#include "net/sync_messages.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace zentova {

namespace {

// Owner byte for an order whose owner is kNoOwner; ReadOrder turns this byte back into kNoOwner,
// and any other byte into that user index.
constexpr std::uint8_t kFreeOwnerByte = 255;

// Builds one message: the constructor writes the code byte, and each Put appends a value's bytes
// in little-endian order on any host, reversing them on big-endian ones. Take moves the bytes out,
// so each writer yields one message.
class TWriter {
public:
    explicit TWriter(TNetCode code) { Put<std::uint8_t>(static_cast<std::uint8_t>(code)); }

    template <typename T>
    void Put(T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            std::reverse(raw, raw + sizeof(T));
        m_bytes.append(raw, sizeof(T));
    }
    // Counts travel as 16 bits, so anything above 65535 raises ERangeError instead of being cut
    // down to its low bits.
    void PutCount(std::size_t count)
    {
        if (count > std::numeric_limits<std::uint16_t>::max())
            throw ERangeError("Too many entries for a terminal message.");
        Put<std::uint16_t>(static_cast<std::uint16_t>(count));
    }
    void PutBytes(std::string_view bytes) { m_bytes.append(bytes); }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// Reads forward through a message; once a read runs past the end every later one fails too.
class TReader {
public:
    // The offset starts at 1 to skip the code byte that the caller checked with HasCode;
    // BytesDouble passes 0 for a bare 8-byte field.
    explicit TReader(std::string_view bytes, std::size_t offset = 1) : m_bytes(bytes), m_offset(offset) {}

    template <typename T>
    bool Get(T& value)
    {
        // Comparing the remaining size, not offset plus size, cannot wrap, because the offset
        // never passes the end. A failed read sets m_ok for good, so every later Get, Holds and
        // AtEnd also fails.
        if (!m_ok || m_bytes.size() - m_offset < sizeof(T)) {
            m_ok = false;
            return false;
        }
        char raw[sizeof(T)];
        std::memcpy(raw, m_bytes.data() + m_offset, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            std::reverse(raw, raw + sizeof(T));
        std::memcpy(&value, raw, sizeof(T));
        m_offset += sizeof(T);
        return true;
    }
    // Whether the remaining bytes can hold `count` items of `size` bytes: a count read from a
    // damaged message must not size a list beyond what the message could carry.
    bool Holds(std::size_t count, std::size_t size) const { return m_ok && (m_bytes.size() - m_offset) / size >= count; }
    // Callers check this last, so a message with bytes left over after its last field is rejected.
    bool AtEnd() const { return m_ok && m_offset == m_bytes.size(); }

private:
    std::string_view m_bytes;
    std::size_t m_offset;
    bool m_ok = true;
};

// The first byte is compared as unsigned, so the test holds whether char is signed or not.
bool HasCode(std::string_view message, TNetCode code)
{
    return !message.empty() && static_cast<std::uint8_t>(message[0]) == static_cast<std::uint8_t>(code);
}

// Line layout: category byte, item byte, value as a double, the list count, then for each list its
// count and its doubles. A line with one list of two amounts takes 1+1+8+2+2+16 = 30 bytes.
void WriteLine(TWriter& writer, const tordlistitem& line)
{
    writer.Put<std::uint8_t>(line.category);
    writer.Put<std::uint8_t>(line.item);
    writer.Put<double>(line.value);
    writer.PutCount(line.details.size());
    for (const detarray& list : line.details) {
        writer.PutCount(list.size());
        for (double amount : list)
            writer.Put<double>(amount);
    }
}

// The smallest line: category, item, value and an empty list count.
constexpr std::size_t kMinLineSize = 12;

// Reads the layout WriteLine writes; on false the line may be partly filled, and ReadOrder then
// discards the whole order.
bool ReadLine(TReader& reader, tordlistitem& line)
{
    std::uint16_t lists = 0;
    if (!reader.Get(line.category) || !reader.Get(line.item) || !reader.Get(line.value) || !reader.Get(lists))
        return false;
    // Each list needs at least its 2-byte count, so a damaged count of 65535 with 10 bytes left
    // fails here, before resize allocates.
    if (!reader.Holds(lists, sizeof(std::uint16_t)))
        return false;
    line.details.resize(lists);
    for (detarray& list : line.details) {
        std::uint16_t count = 0;
        if (!reader.Get(count) || !reader.Holds(count, sizeof(double)))
            return false;
        list.resize(count);
        // These reads are not checked because Holds has already shown that count × 8 bytes remain.
        for (double& amount : list)
            reader.Get(amount);
    }
    return true;
}

} // namespace

// Bytes at or above kNetCodeCount give none, so the cast only ever produces one of the declared
// codes.
std::optional<TNetCode> MessageCode(std::string_view message)
{
    if (message.empty() || static_cast<std::uint8_t>(message[0]) >= kNetCodeCount)
        return std::nullopt;
    return static_cast<TNetCode>(message[0]);
}

bool IsServerOnly(TNetCode code)
{
    switch (code) {
    case TNetCode::HtmlActivate:
    case TNetCode::PageRequest:
    case TNetCode::LogicalTermination:
    case TNetCode::StockLine:
    case TNetCode::NetworkTime:
        return true;
    default:
        return false;
    }
}

// Codes not listed here, including future ones, default to being relayed.
bool IsRelayed(TNetCode code)
{
    switch (code) {
    case TNetCode::RequestWrite:
    case TNetCode::ConfirmWrite:
    case TNetCode::RequestAll:
    case TNetCode::HtmlReady:
    case TNetCode::PageResponse:
    case TNetCode::NetworkPrint:
    case TNetCode::RequestTime:
    case TNetCode::KitchenCards:
    case TNetCode::OpenDrawer:
        return false;
    default:
        return true;
    }
}

// The message is the single code byte.
std::string CodeMessage(TNetCode code)
{
    return TWriter(code).Take();
}

// Layout: code, table, owner byte, 4-byte order number, pay flag, 16-bit line count, then the
// lines. An order without lines is 10 bytes.
std::string WriteOrder(std::uint8_t table, const ordlisttype& order)
{
    TWriter writer(TNetCode::Order);
    writer.Put<std::uint8_t>(table);
    writer.Put<std::uint8_t>(order.owner == kNoOwner ? kFreeOwnerByte : static_cast<std::uint8_t>(order.owner));
    writer.Put<std::uint32_t>(order.orderNumber);
    writer.Put<std::uint8_t>(order.payPending ? 1 : 0);
    writer.PutCount(order.lines.size());
    for (const tordlistitem& line : order.lines)
        WriteLine(writer, line);
    return writer.Take();
}

std::optional<TOrderMessage> ReadOrder(std::string_view message)
{
    if (!HasCode(message, TNetCode::Order))
        return std::nullopt;
    TReader reader(message);
    TOrderMessage result;
    std::uint8_t owner = 0;
    std::uint8_t payPending = 0;
    std::uint16_t lines = 0;
    // Holds rejects a line count that the remaining bytes cannot carry, before resize. With 100
    // bytes left, a count of 1000 fails, since 100 / 12 = 8.
    if (!reader.Get(result.table) || !reader.Get(owner) || !reader.Get(result.order.orderNumber) ||
        !reader.Get(payPending) || !reader.Get(lines) || !reader.Holds(lines, kMinLineSize))
        return std::nullopt;
    result.order.owner = owner == kFreeOwnerByte ? kNoOwner : static_cast<std::int16_t>(owner);
    result.order.payPending = payPending != 0;
    result.order.lines.resize(lines);
    for (tordlistitem& line : result.order.lines)
        if (!ReadLine(reader, line))
            return std::nullopt;
    // Extra bytes after the last line make the message invalid, not just ignored.
    if (!reader.AtEnd())
        return std::nullopt;
    return result;
}

std::string WriteLanActive(int user, bool signedIn)
{
    TWriter writer(TNetCode::UserActive);
    // Only the low byte travels: user 300 is sent as 44.
    writer.Put<std::uint8_t>(static_cast<std::uint8_t>(user & 0xFF));
    writer.Put<std::uint8_t>(signedIn ? 1 : 0);
    return writer.Take();
}

std::optional<TLanActive> ReadLanActive(std::string_view message)
{
    if (!HasCode(message, TNetCode::UserActive))
        return std::nullopt;
    TReader reader(message);
    TLanActive result;
    std::uint8_t value = 0;
    // The user byte is read straight into the result; the sign-in flag counts any nonzero byte as
    // true.
    if (!reader.Get(result.user) || !reader.Get(value) || !reader.AtEnd())
        return std::nullopt;
    result.signedIn = value != 0;
    return result;
}

std::string WriteCounterChange(TNetCode code, std::int32_t difference)
{
    TWriter writer(code);
    writer.Put<std::int32_t>(difference);
    return writer.Take();
}

std::optional<std::int32_t> ReadCounterChange(std::string_view message, TNetCode code)
{
    if (!HasCode(message, code))
        return std::nullopt;
    TReader reader(message);
    std::int32_t difference = 0;
    if (!reader.Get(difference) || !reader.AtEnd())
        return std::nullopt;
    return difference;
}

// The unsigned subtraction wraps modulo 2^32 before the cast. From 4294967295 to 1 gives 2, and
// from 5 to 3 gives 0xFFFFFFFE, that is −2.
std::int32_t CounterDifference(std::uint32_t oldValue, std::uint32_t newValue)
{
    return static_cast<std::int32_t>(newValue - oldValue);
}

std::string WriteNetworkTime(TDateTime now)
{
    TWriter writer(TNetCode::NetworkTime);
    // The date-time travels as an 8-byte double.
    writer.Put<double>(now);
    return writer.Take();
}

std::optional<TDateTime> ReadNetworkTime(std::string_view message)
{
    if (!HasCode(message, TNetCode::NetworkTime))
        return std::nullopt;
    TReader reader(message);
    double now = 0;
    if (!reader.Get(now) || !reader.AtEnd())
        return std::nullopt;
    return now;
}

// The text has no length prefix; it runs to the end of the message and may be empty.
std::string WriteTextMessage(TNetCode code, std::string_view text)
{
    TWriter writer(code);
    writer.PutBytes(text);
    return writer.Take();
}

std::optional<std::string> ReadTextMessage(std::string_view message, TNetCode code)
{
    if (!HasCode(message, code))
        return std::nullopt;
    // Everything after the code byte comes back as the text, with no further checks.
    return std::string(message.substr(1));
}

// Each length is built by shifting, so it is little-endian on any host: "abc" becomes 03 00 00 00
// followed by its three bytes. An empty list gives an empty string.
std::string MakeByte(const std::vector<std::string>& elements)
{
    std::string bytes;
    for (const std::string& element : elements) {
        if (element.size() > kMaxByteElement)
            throw EBFormatError("B Format Error.");
        const std::uint32_t length = static_cast<std::uint32_t>(element.size());
        char raw[4];
        for (int i = 0; i < 4; ++i)
            raw[i] = static_cast<char>(length >> (8 * i) & 0xFF);
        bytes.append(raw, 4);
        bytes.append(element);
    }
    return bytes;
}

std::vector<std::string> BreakByte(std::string_view bytes)
{
    std::vector<std::string> elements;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (bytes.size() - offset < 4)
            throw EBFormatError("B Format Error.");
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i])) << (8 * i);
        offset += 4;
        // Comparing against the bytes left, rather than adding the length to the offset, cannot
        // overflow; a length running past the end throws instead of being cut short.
        if (length > kMaxByteElement || length > bytes.size() - offset)
            throw EBFormatError("B Format Error.");
        elements.emplace_back(bytes.substr(offset, length));
        offset += length;
    }
    return elements;
}

namespace {

// Borrows a writer only for its byte order; the code byte is dropped again, leaving the 8
// little-endian bytes of the value.
std::string DoubleBytes(double value)
{
    TWriter writer(TNetCode::Order);
    writer.Put<double>(value);
    return writer.Take().substr(1);
}

// Checking the size first means the Get below always succeeds.
std::optional<double> BytesDouble(const std::string& bytes)
{
    if (bytes.size() != sizeof(double))
        return std::nullopt;
    TReader reader(bytes, 0);
    double value = 0;
    reader.Get(value);
    return value;
}

} // namespace

// The seven fields go in a fixed order, with the three measures as 8-byte fields. A picture over
// kMaxByteElement makes MakeByte throw EBFormatError to the caller.
std::string WritePrintJob(const TNetworkPrintJob& job)
{
    TWriter writer(TNetCode::NetworkPrint);
    writer.PutBytes(MakeByte({job.picture, job.printerName, job.title, job.options, DoubleBytes(job.widthCm),
                              DoubleBytes(job.leftCm), DoubleBytes(job.topCm)}));
    return writer.Take();
}

// Format errors from BreakByte become none here rather than leaving as exceptions; the field count
// and each measure's size are checked afterwards.
std::optional<TNetworkPrintJob> ReadPrintJob(std::string_view message)
{
    if (!HasCode(message, TNetCode::NetworkPrint))
        return std::nullopt;
    std::vector<std::string> fields;
    try {
        fields = BreakByte(message.substr(1));
    } catch (const EBFormatError&) {
        return std::nullopt;
    }
    if (fields.size() != 7)
        return std::nullopt;
    const auto width = BytesDouble(fields[4]);
    const auto left = BytesDouble(fields[5]);
    const auto top = BytesDouble(fields[6]);
    if (!width || !left || !top)
        return std::nullopt;
    return TNetworkPrintJob{std::move(fields[0]), std::move(fields[1]), std::move(fields[2]), std::move(fields[3]),
                            *width, *left, *top};
}

} // namespace zentova
