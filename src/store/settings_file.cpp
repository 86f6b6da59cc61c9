// Field by field reading and writing of CFG. The order of the fields is the file format; the
// comments number them as the file has them.
#include "store/settings_file.h"

#include "store/record_io.h"

#include <algorithm>

namespace zentova {

namespace {

// Field 23 keeps the role printers in this order, unlike the option list.
constexpr TPrinterRole kStoredPrinterOrder[kPrinterRoleCount] = {
    TPrinterRole::KitchenA, TPrinterRole::KitchenB, TPrinterRole::BarA,
    TPrinterRole::BarB,     TPrinterRole::Receipt,  TPrinterRole::Order,
};

// A length-prefixed block: an integer length, then that many bytes.
std::string ReadBlock(TFileChannel& file)
{
    const std::int32_t length = blockreadinteger(file);
    if (length < 0)
        throw EInOutError("Block of negative length " + std::to_string(length) + " in \"" +
                          file.FileName() + "\" at byte " + std::to_string(file.Position() - 4));
    return blockreadbytes(file, static_cast<std::uint64_t>(length));
}

void WriteBlock(TFileChannel& file, const std::string& bytes)
{
    blockwriteinteger(file, static_cast<std::int32_t>(bytes.size()));
    blockwritebytes(file, bytes);
}

void ReadFixedFields(TFileChannel& file, TSettingsRecord& record)
{
    record.receiptHeader = blockreadstr(file, kString1);                  // 1
    record.numberOfTables = blockreadbyte(file);                          // 2
    record.summaryApplication = blockreadbyte(file);                      // 3
    record.summaryReport = blockreadbyte(file);                           // 4
    record.summarySaveAndClose = blockreadbool(file);                     // 5
    record.summarySameSheet = blockreadbool(file);                        // 6
    record.legacyManagerPassword = CleanLegacyPassword(blockreadstr(file, kString1)); // 7
    record.legacyReceiptPrinter = blockreadbyte(file);                    // 8
    record.legacyKitchenPrinter = blockreadbyte(file);                    // 9
    record.menuVersion = blockreadinteger(file);                          // 10
    record.clientShell = blockreadbool(file);                             // 11
    record.serverShell = blockreadbool(file);                             // 12
    record.serverHostName = blockreadstr(file, kString1);                 // 13
    record.pricesIncludeVat = blockreadbool(file);                        // 14
    record.rounding = static_cast<TRounding>(blockreadbyte(file));        // 15
    record.alwaysRoundDown = blockreadbool(file);                         // 16
    record.maxLookBackDays = blockreadword(file);                         // 17
    record.materialsLeft = blockreadsmallint(file);                       // 18
    record.materialsTop = blockreadsmallint(file);                        // 19
    record.backgroundPicture = blockreadstr(file, kString2);              // 20
    record.showBackground = blockreadbool(file);                          // 21
    record.mainWindowColour = blockreadcolour(file);                      // 22
    for (TPrinterRole role : kStoredPrinterOrder)                         // 23
        record.Printer(role).printerName = blockreadshortstr(file);
    record.vatRate = blockreaddouble(file);                               // 24
}

void ReadNetworkReceiptPrinters(TFileChannel& file, TSettingsRecord& record)
{
    const std::uint16_t count = blockreadword(file);                      // 25
    record.networkReceiptPrinters.clear();
    for (std::uint16_t i = 0; i < count; ++i) {
        TNetworkReceiptPrinter printer;
        printer.printerName = blockreadshortstr(file);
        printer.computerNameFilter = blockreadshortstr(file);
        record.networkReceiptPrinters.push_back(std::move(printer));
    }
}

void ReadPrinterOptions(TFileChannel& file, TSettingsRecord& record)
{
    try {
        // One block per entry of the option list, in its order: the roles, then the network
        // receipt printers that group 25 brought.
        for (auto& slot : record.printers)
            slot.options = TPrinterOptionData::Parse(ReadBlock(file));
        for (auto& printer : record.networkReceiptPrinters)
            printer.options = TPrinterOptionData::Parse(ReadBlock(file));
    } catch (const EPrinterOptionError&) {
        throw;
    } catch (const EInOutError& error) {
        throw EPrinterOptionError(error.Message());
    }
}

using TGroupReader = void (*)(TFileChannel&, TSettingsRecord&);

// The groups after field 24, in file order.
constexpr TGroupReader kLaterGroups[] = {
    ReadNetworkReceiptPrinters,                                           // 25
    [](TFileChannel& file, TSettingsRecord& record) {
        record.gratuityPromptCashUpNow = blockreadbool(file);             // 26
        record.gratuityPromptCashUpLater = blockreadbool(file);           // 27
    },
    [](TFileChannel& file, TSettingsRecord& record) {
        record.allowNegativeStock = blockreadbool(file);                  // 28
    },
    [](TFileChannel& file, TSettingsRecord& record) {
        record.shutdownWindowsShell = blockreadbool(file);                // 29
    },
    [](TFileChannel& file, TSettingsRecord& record) {
        record.summaryLeft = blockreadinteger(file);                      // 30
        record.summaryTop = blockreadinteger(file);                       // 31
    },
    ReadPrinterOptions,                                                   // 32
    [](TFileChannel& file, TSettingsRecord& record) {
        record.startupPasswordProtection = blockreadbool(file);           // 33
    },
    [](TFileChannel& file, TSettingsRecord& record) {
        record.registeredForVat = blockreadbool(file);                    // 34
    },
    [](TFileChannel& file, TSettingsRecord& record) {
        record.receiptFont.Parse(ReadBlock(file));                        // 35
    },
    [](TFileChannel& file, TSettingsRecord& record) {
        record.vatDisplayName = blockreadstr(file, kString1);             // 36
    },
};

} // namespace

std::string CleanLegacyPassword(const std::string& stored)
{
    std::string digits;
    for (char c : stored)
        if (c >= '1' && c <= '9')
            digits += c;
    return digits.empty() ? TSettingsRecord{}.legacyManagerPassword : digits;
}

TSettingsRecord ReadSettingsFile(TFileChannel& file, const TSettingsRecord& current)
{
    TSettingsRecord record = SettingsReadDefaults(current);
    ReadSettingsFileInto(file, record);
    return record;
}

TSettingsRecord SettingsReadDefaults(const TSettingsRecord& current)
{
    TSettingsRecord record;
    record.summaryLeft = current.summaryLeft;
    record.summaryTop = current.summaryTop;
    record.receiptFont = current.receiptFont;
    record.vatDisplayName = current.vatDisplayName;
    return record;
}

void ReadSettingsFileInto(TFileChannel& file, TSettingsRecord& record)
{
    ReadFixedFields(file, record);
    // Each later group was added by a newer version; a file ends before the first one it lacks.
    for (TGroupReader readGroup : kLaterGroups) {
        if (file.Eof())
            break;
        readGroup(file, record);
    }
}

void WriteSettingsFile(TFileChannel& file, const TSettingsRecord& record)
{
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
