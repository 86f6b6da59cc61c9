// Field by field reading and writing of CFG. The order of the fields is the file format; the
// comments number them as the file has them.
#include "store/settings_file.h"

#include "common/exception.h"
#include "store/record_io.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zentova {

namespace {

// Field 23 keeps the role printers in this order, unlike the option list.
constexpr TPrinterRole kStoredPrinterOrder[kPrinterRoleCount] = {
    TPrinterRole::KitchenA, TPrinterRole::KitchenB, TPrinterRole::BarA,
    TPrinterRole::BarB,     TPrinterRole::Receipt,  TPrinterRole::Order,
};

// Reads fields one by one. A checked reader takes only values as the program writes them
// (booleans 0 or 1, text without control characters) and turns a field that does not read into
// a stop at the field's start, so that every value assigned before it read whole and in place.
class TFieldReader {
public:
    // Thrown by a checked read to stop it: `offset` is where the failing field began, and
    // `inPrinterOptions` is left false here and set by ReadFields when the failure came from group
    // 32.
    struct TStop {
        std::uint64_t offset;
        bool inPrinterOptions = false;
    };

    // With `checked` false every read's own exception passes straight out, as ReadSettingsFileInto
    // needs; with it true, failures become TStop. The reader keeps a reference, so the channel
    // must outlive it.
    TFieldReader(TFileChannel& file, bool checked) : m_file(file), m_checked(checked) {}

    bool Eof() const { return m_file.Eof(); }
    std::string Str(TStringWidth width)
    {
        // The PlainText check runs only in a checked read; an unchecked read takes the text as it
        // comes.
        return Field([&] { return blockreadstr(m_file, width); }, [](const std::string& text) { return PlainText(text); });
    }
    std::string ShortStr()
    {
        return Field([&] { return blockreadshortstr(m_file); }, [](const std::string& text) { return PlainText(text); });
    }
    std::uint8_t Byte() { return Field([&] { return blockreadbyte(m_file); }); }
    bool Bool()
    {
        // In a checked read any byte above 1 stops the read at this field, e.g. a stored 2; an
        // unchecked read takes every nonzero byte as true.
        return Field([&] { return blockreadbyte(m_file); }, [](std::uint8_t byte) { return byte <= 1; }) != 0;
    }
    std::uint16_t Word() { return Field([&] { return blockreadword(m_file); }); }
    std::int16_t SmallInt() { return Field([&] { return blockreadsmallint(m_file); }); }
    std::int32_t Integer() { return Field([&] { return blockreadinteger(m_file); }); }
    std::uint32_t Colour() { return Field([&] { return blockreadcolour(m_file); }); }
    double Double()
    {
        // NaN or infinity fails the check, so a damaged VAT rate stops a checked read instead of
        // reaching the record.
        return Field([&] { return blockreaddouble(m_file); }, [](double value) { return std::isfinite(value); });
    }
    // A length-prefixed block: an integer length, then that many bytes, handed to `parse`.
    template <typename Parse>
    auto Block(Parse parse)
    {
        return Field([&] {
            // The length and the bytes are read inside one Field call, so a checked stop points at
            // the length's offset whether the length or the block itself fails.
            const std::int32_t length = blockreadinteger(m_file);
            // The offset in the message is that of the length itself: the position after reading
            // it, less its 4 bytes.
            if (length < 0)
                throw EInOutError("Block of negative length " + std::to_string(length) + " in \"" +
                                  m_file.FileName() + "\" at byte " + std::to_string(m_file.Position() - 4));
            // Whatever `parse` returns becomes the value of the block.
            return parse(blockreadbytes(m_file, static_cast<std::uint64_t>(length)));
        });
    }

private:
    static bool PlainText(const std::string& text)
    {
        // Rejects any byte below 0x20 except CR, LF and tab. A two-line header "Shop\r\nMain St"
        // passes; one holding a 0 byte does not. Bytes from 0x80 pass, since each is compared as
        // unsigned.
        return std::none_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 && c != '\r' && c != '\n' && c != '\t';
        });
    }

    template <typename Read>
    std::invoke_result_t<Read> Field(Read read)
    {
        // These types have no value check, so only an exception from the read itself can stop a
        // checked read of them.
        return Field(read, [](const auto&) { return true; });
    }
    template <typename Read, typename Check>
    std::invoke_result_t<Read> Field(Read read, Check check)
    {
        // Unchecked: no offset is taken and nothing is caught.
        if (!m_checked)
            return read();
        // The position is taken before reading, so the stop names the field's first byte however
        // far the failing read got.
        const std::uint64_t start = m_file.Position();
        try {
            auto value = read();
            if (!check(value))
                throw TStop{start};
            return value;
        } catch (const Exception&) {
            // Only exceptions derived from Exception become a stop. The file is not moved back;
            // the caller gets the offset instead.
            throw TStop{start};
        }
    }

    TFileChannel& m_file;
    bool m_checked;
};

// The form Block reads: an int32 length, then exactly that many bytes.
void WriteBlock(TFileChannel& file, const std::string& bytes)
{
    blockwriteinteger(file, static_cast<std::int32_t>(bytes.size()));
    blockwritebytes(file, bytes);
}

void ReadFixedFields(TFieldReader& in, TSettingsRecord& record)
{
    // Each trailing number must match the same field in WriteSettingsFile; moving a line here
    // changes the file format.
    record.receiptHeader = in.Str(kString1);                             // 1
    record.numberOfTables = in.Byte();                                   // 2
    record.summaryApplication = in.Byte();                               // 3
    record.summaryReport = in.Byte();                                    // 4
    record.summarySaveAndClose = in.Bool();                              // 5
    record.summarySameSheet = in.Bool();                                 // 6
    // A stored "95a86" loads as "9586"; one holding no digit from 1 to 9 loads as the record's
    // default.
    record.legacyManagerPassword = CleanLegacyPassword(in.Str(kString1)); // 7
    record.legacyReceiptPrinter = in.Byte();                             // 8
    record.legacyKitchenPrinter = in.Byte();                             // 9
    record.menuVersion = in.Integer();                                   // 10
    record.clientShell = in.Bool();                                      // 11
    record.serverShell = in.Bool();                                      // 12
    record.serverHostName = in.Str(kString1);                            // 13
    record.pricesIncludeVat = in.Bool();                                 // 14
    // The byte is cast without a range check, so a value that names no TRounding is kept as
    // stored.
    record.rounding = static_cast<TRounding>(in.Byte());                 // 15
    record.alwaysRoundDown = in.Bool();                                  // 16
    record.maxLookBackDays = in.Word();                                  // 17
    record.materialsLeft = in.SmallInt();                                // 18
    record.materialsTop = in.SmallInt();                                 // 19
    record.backgroundPicture = in.Str(kString2);                         // 20
    record.showBackground = in.Bool();                                   // 21
    record.mainWindowColour = in.Colour();                               // 22
    // Names go in kStoredPrinterOrder, so the fifth name stored belongs to Receipt, although
    // Receipt is the sixth slot of `printers`.
    for (TPrinterRole role : kStoredPrinterOrder)                        // 23
        record.Printer(role).printerName = in.ShortStr();
    record.vatRate = in.Double();                                        // 24
}

void ReadNetworkReceiptPrinters(TFieldReader& in, TSettingsRecord& record)
{
    // The count is read before the old list is cleared, so a checked stop at the count keeps the
    // previous list. A stop partway through keeps the printers already added.
    const std::uint16_t count = in.Word();                               // 25
    record.networkReceiptPrinters.clear();
    for (std::uint16_t i = 0; i < count; ++i) {
        TNetworkReceiptPrinter printer;
        printer.printerName = in.ShortStr();
        printer.computerNameFilter = in.ShortStr();
        record.networkReceiptPrinters.push_back(std::move(printer));
    }
}

void ReadPrinterOptions(TFieldReader& in, TSettingsRecord& record)
{
    try {
        // One block per entry of the option list, in its order: the roles, then the network
        // receipt printers that group 25 brought.
        const auto parse = [](const std::string& bytes) { return TPrinterOptionData::Parse(bytes); };
        // Blocks come in `printers` order, not field 23's order, then one per network printer that
        // group 25 read; so how many blocks group 32 holds depends on group 25.
        for (auto& slot : record.printers)
            slot.options = in.Block(parse);
        for (auto& printer : record.networkReceiptPrinters)
            printer.options = in.Block(parse);
    } catch (const EPrinterOptionError&) {
        // An option error passes through unchanged; any other EInOutError, such as a negative
        // length or a file ending inside a block, is raised again as EPrinterOptionError.
        throw;
    } catch (const EInOutError& error) {
        throw EPrinterOptionError(error.Message());
    }
}

using TGroupReader = void (*)(TFieldReader&, TSettingsRecord&);

// The groups after field 24, in file order.
constexpr TGroupReader kLaterGroups[] = {
    ReadNetworkReceiptPrinters,                                           // 25
    [](TFieldReader& in, TSettingsRecord& record) {
        record.gratuityPromptCashUpNow = in.Bool();                       // 26
        record.gratuityPromptCashUpLater = in.Bool();                     // 27
    },
    [](TFieldReader& in, TSettingsRecord& record) {
        record.allowNegativeStock = in.Bool();                            // 28
    },
    [](TFieldReader& in, TSettingsRecord& record) {
        record.shutdownWindowsShell = in.Bool();                          // 29
    },
    [](TFieldReader& in, TSettingsRecord& record) {
        record.summaryLeft = in.Integer();                                // 30
        record.summaryTop = in.Integer();                                 // 31
    },
    ReadPrinterOptions,                                                   // 32
    [](TFieldReader& in, TSettingsRecord& record) {
        record.startupPasswordProtection = in.Bool();                     // 33
    },
    [](TFieldReader& in, TSettingsRecord& record) {
        record.registeredForVat = in.Bool();                              // 34
    },
    [](TFieldReader& in, TSettingsRecord& record) {
        // The lambda returns true only so that Block has a value to return; the font is parsed
        // straight into the record.
        in.Block([&](const std::string& bytes) {                          // 35
            record.receiptFont.Parse(bytes);
            return true;
        });
    },
    [](TFieldReader& in, TSettingsRecord& record) {
        record.vatDisplayName = in.Str(kString1);                         // 36
    },
};

void ReadFields(TFieldReader& in, TSettingsRecord& record)
{
    // Fields 1 to 24 are read with no end check, so a file that ends before field 24 is damage,
    // not an older form.
    ReadFixedFields(in, record);
    // Each later group was added by a newer version; a file ends before the first one it lacks.
    for (TGroupReader readGroup : kLaterGroups) {
        // The end is tested only between groups. A file that ends inside a group, e.g. after field
        // 26 but before 27, fails rather than reading as an older form.
        if (in.Eof())
            break;
        try {
            readGroup(in, record);
        } catch (TFieldReader::TStop& stop) {
            // Group 32 is recognised by comparing function pointers; the flag is set on the caught
            // stop, which is then thrown on.
            stop.inPrinterOptions = readGroup == ReadPrinterOptions;
            throw;
        }
    }
}

} // namespace

std::string CleanLegacyPassword(const std::string& stored)
{
    std::string digits;
    for (char c : stored)
        if (c >= '1' && c <= '9')
            digits += c;
    // The digits keep their order, so "0123" gives "123".
    return digits.empty() ? TSettingsRecord{}.legacyManagerPassword : digits;
}

TSettingsRecord ReadSettingsFile(TFileChannel& file, const TSettingsRecord& current)
{
    // The record is local, so a read that throws leaves the caller's records as they were.
    TSettingsRecord record = SettingsReadDefaults(current);
    ReadSettingsFileInto(file, record);
    return record;
}

TSettingsRecord SettingsReadDefaults(const TSettingsRecord& current)
{
    TSettingsRecord record;
    // These four are the fields of groups 30–31, 35 and 36; an older file that lacks them keeps
    // the running values instead of the defaults.
    record.summaryLeft = current.summaryLeft;
    record.summaryTop = current.summaryTop;
    record.receiptFont = current.receiptFont;
    record.vatDisplayName = current.vatDisplayName;
    return record;
}

void ReadSettingsFileInto(TFileChannel& file, TSettingsRecord& record)
{
    // Unchecked: the first failing read throws its own exception, and every field read before it
    // stays in `record`.
    TFieldReader in(file, false);
    ReadFields(in, record);
}

TCheckedSettingsRead ReadSettingsFileChecked(TFileChannel& file, TSettingsRecord& record)
{
    TFieldReader in(file, true);
    try {
        ReadFields(in, record);
    } catch (const TFieldReader::TStop& stop) {
        // The stopped field and every field after it keep the values `record` already had.
        return {stop.offset, stop.inPrinterOptions};
    }
    // Every field read, so the offset is the position just after field 36.
    return {file.Position(), false};
}

void WriteSettingsFile(TFileChannel& file, const TSettingsRecord& record)
{
    // The order must match ReadFixedFields and then kLaterGroups exactly.
    blockwritestr(file, record.receiptHeader, kString1);                  // 1
    blockwritebyte(file, record.numberOfTables);                          // 2
    blockwritebyte(file, record.summaryApplication);                      // 3
    blockwritebyte(file, record.summaryReport);                           // 4
    blockwritebool(file, record.summarySaveAndClose);                     // 5
    blockwritebool(file, record.summarySameSheet);                        // 6
    blockwritestr(file, record.legacyManagerPassword, kString1);          // 7
    blockwritebyte(file, record.legacyReceiptPrinter);                    // 8
    blockwritebyte(file, record.legacyKitchenPrinter);                    // 9
    blockwriteinteger(file, record.menuVersion);                          // 10
    blockwritebool(file, record.clientShell);                             // 11
    blockwritebool(file, record.serverShell);                             // 12
    blockwritestr(file, record.serverHostName, kString1);                 // 13
    blockwritebool(file, record.pricesIncludeVat);                        // 14
    blockwritebyte(file, static_cast<std::uint8_t>(record.rounding));     // 15
    blockwritebool(file, record.alwaysRoundDown);                         // 16
    blockwriteword(file, record.maxLookBackDays);                         // 17
    blockwritesmallint(file, record.materialsLeft);                       // 18
    blockwritesmallint(file, record.materialsTop);                        // 19
    blockwritestr(file, record.backgroundPicture, kString2);              // 20
    blockwritebool(file, record.showBackground);                          // 21
    blockwritecolour(file, record.mainWindowColour);                      // 22
    for (TPrinterRole role : kStoredPrinterOrder)                         // 23
        blockwriteshortstr(file, record.Printer(role).printerName);
    blockwritedouble(file, record.vatRate);                               // 24
    // The count is a word: printers beyond 65535 could not be read back, so none are written.
    const std::size_t count = std::min<std::size_t>(record.networkReceiptPrinters.size(), 0xFFFF);
    blockwriteword(file, static_cast<std::uint16_t>(count));              // 25
    for (std::size_t i = 0; i < count; ++i) {
        blockwriteshortstr(file, record.networkReceiptPrinters[i].printerName);
        blockwriteshortstr(file, record.networkReceiptPrinters[i].computerNameFilter);
    }
    blockwritebool(file, record.gratuityPromptCashUpNow);                 // 26
    blockwritebool(file, record.gratuityPromptCashUpLater);               // 27
    blockwritebool(file, record.allowNegativeStock);                      // 28
    blockwritebool(file, record.shutdownWindowsShell);                    // 29
    blockwriteinteger(file, record.summaryLeft);                          // 30
    blockwriteinteger(file, record.summaryTop);                           // 31
    // Role blocks in `printers` order, then the network printers, as ReadPrinterOptions expects
    // them.
    for (const auto& slot : record.printers)                              // 32
        WriteBlock(file, slot.options.Serialise());
    for (std::size_t i = 0; i < count; ++i)
        WriteBlock(file, record.networkReceiptPrinters[i].options.Serialise());
    blockwritebool(file, record.startupPasswordProtection);               // 33
    blockwritebool(file, record.registeredForVat);                        // 34
    WriteBlock(file, record.receiptFont.Serialise());                     // 35
    blockwritestr(file, record.vatDisplayName, kString1);                 // 36
}

} // namespace zentova
