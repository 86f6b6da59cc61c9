// Reading and writing the 770-byte command records.
#include "installer/command_list.h"

#include <cstring>

namespace zentova {
namespace {

// One text field is 256 bytes: a length byte, then up to 255 characters. The three texts fill
// bytes 0 to 767 of a record, byte 768 is the shown flag and byte 769 is the kind.
constexpr size_t kShortStringSize = 256;

std::string ReadShortString(std::string_view field)
{
    // The first byte gives the length, and anything after that many characters is ignored. The
    // field is 256 bytes, so a length of 255 still fits inside it.
    const auto length = static_cast<unsigned char>(field[0]);
    return std::string(field.substr(1, length));
}

void WriteShortString(std::string& out, const std::string& text)
{
    // The length has to fit in one byte. A 255-character text is written, and a 256-character text
    // throws.
    if (text.size() >= kShortStringSize)
        throw EPackageError("Command text longer than 255 characters: " + text.substr(0, 40) + "...");
    // Zero-filled, so the bytes after the text are written as zeros.
    std::string field(kShortStringSize, '\0');
    field[0] = static_cast<char>(text.size());
    std::memcpy(field.data() + 1, text.data(), text.size());
    out += field;
}

} // namespace

void TCommandList::LoadFromStream(std::string_view bytes, const std::string& source)
{
    if (bytes.size() < 4)
        throw EPackageError("Command list " + source + " is cut short.");
    uint32_t count = 0;
    // The count is stored least significant byte first. For the bytes 01 02 00 00, the loop runs
    // from k = 3 down to 0 and gives 0x201 = 513.
    for (int k = 3; k >= 0; --k)
        count = (count << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(k)]);
    // A count with its top bit set reads as negative. Dividing the remaining bytes, instead of
    // multiplying count by 770, cannot overflow: 4 + 770 bytes give (770) / 770 = 1, so at most
    // one record is allowed.
    if (static_cast<int32_t>(count) < 0 || (bytes.size() - 4) / kCommandRecordSize < count)
        throw EPackageError("Command list " + source + " is cut short.");
    // The records are built in a local vector and moved in only at the end, so a list that throws
    // partway leaves m_records as it was.
    std::vector<TCommandRecord> records;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string_view record = bytes.substr(4 + i * kCommandRecordSize, kCommandRecordSize);
        TCommandRecord command;
        command.file = ReadShortString(record.substr(0, 256));
        command.parameters = ReadShortString(record.substr(256, 256));
        command.workFolder = ReadShortString(record.substr(512, 256));
        command.shown = record[768] != 0;
        const auto kind = static_cast<unsigned char>(record[769]);
        if (kind > 2)
            throw EPackageError("Command list " + source + " has a command of unknown kind "
                                + std::to_string(kind) + ".");
        command.kind = static_cast<TCommandKind>(kind);
        records.push_back(command);
    }
    m_records = std::move(records);
}

std::string TCommandList::Image() const
{
    std::string out;
    const auto count = static_cast<uint32_t>(m_records.size());
    // The count is written least significant byte first, which is the order LoadFromStream reads.
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>((count >> (8 * k)) & 0xFF);
    for (const TCommandRecord& command : m_records) {
        WriteShortString(out, command.file);
        WriteShortString(out, command.parameters);
        WriteShortString(out, command.workFolder);
        out += static_cast<char>(command.shown ? 1 : 0);
        out += static_cast<char>(command.kind);
    }
    return out;
}

} // namespace zentova
