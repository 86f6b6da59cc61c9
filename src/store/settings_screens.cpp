// Entry snapshots and "Don't Save" of the settings screens.
#include "store/settings_screens.h"

namespace zentova {

namespace {

// The text of the line that starts at `start`, and moves `start` past its line break.
std::string NextLine(const std::string& text, std::size_t& start)
{
    if (start >= text.size())
        return {};
    // The line ends at the first CR or LF, whichever comes first.
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
        std::string line = text.substr(start);
        start = text.size();
        return line;
    }
    std::string line = text.substr(start, end - start);
    // A CR LF pair counts as one break, and anything else as a single character. "A\r\nB" gives
    // "A" and then "B"; "A\n\rB" gives "A", then an empty line.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    return line;
}

} // namespace

THeaderLines SplitHeader(const std::string& header)
{
    std::size_t start = 0;
    THeaderLines lines;
    // Only two lines are taken; text after the second break is dropped, and KeepReceiptScreen then
    // saves the header without it.
    lines.line1 = NextLine(header, start);
    lines.line2 = NextLine(header, start);
    return lines;
}

std::string JoinHeader(const THeaderLines& lines)
{
    // Both lines always end in CR LF, even an empty second one, so "Shop" is saved as
    // "Shop\r\n\r\n".
    return lines.line1 + "\r\n" + lines.line2 + "\r\n";
}

TReceiptScreenEntry EnterReceiptScreen(const TSettings& settings)
{
    const TSettingsRecord& record = settings.Record();
    return {record.receiptHeader,
            record.rounding,
            record.alwaysRoundDown,
            record.gratuityPromptCashUpNow,
            record.gratuityPromptCashUpLater,
            record.numberOfTables,
            record.receiptFont,
            SplitHeader(record.receiptHeader)};
}

void RestoreReceiptScreen(TSettings& settings, const TReceiptScreenEntry& entry)
{
    TSettingsRecord& record = settings.Record();
    // These fields are set without saving; the save comes from ApplyNumberOfTables below, so that
    // call must stay last.
    record.receiptHeader = entry.receiptHeader;
    record.rounding = entry.rounding;
    record.alwaysRoundDown = entry.alwaysRoundDown;
    record.gratuityPromptCashUpNow = entry.gratuityPromptCashUpNow;
    record.gratuityPromptCashUpLater = entry.gratuityPromptCashUpLater;
    record.receiptFont = entry.receiptFont;
    // Saves, and rebuilds the order list, as a number of tables typed in would.
    settings.ApplyNumberOfTables(entry.numberOfTables);
}

void KeepReceiptScreen(TSettings& settings, const THeaderLines& lines)
{
    settings.Change([&](TSettingsRecord& record) { record.receiptHeader = JoinHeader(lines); });
}

TVatScreenEntry EnterVatScreen(const TSettings& settings)
{
    const TSettingsRecord& record = settings.Record();
    return {record.pricesIncludeVat, record.registeredForVat, record.vatRate, record.vatDisplayName};
}

void RestoreVatScreen(TSettings& settings, const TVatScreenEntry& entry)
{
    settings.Change([&](TSettingsRecord& record) {
        record.pricesIncludeVat = entry.pricesIncludeVat;
        record.registeredForVat = entry.registeredForVat;
        record.vatRate = entry.vatRate;
        record.vatDisplayName = entry.vatDisplayName;
    });
}

TSecurityScreenEntry EnterSecurityScreen(const TSettings& settings)
{
    return {settings.Record().shutdownWindowsShell, settings.Record().startupPasswordProtection};
}

void LeaveSecurityScreen(TSettings& settings, const TSecurityScreenEntry& entry, TLeaveChoice choice)
{
    // Change runs with Keep as well, so CFG is saved whichever choice is made.
    settings.Change([&](TSettingsRecord& record) {
        if (choice == TLeaveChoice::Restore) {
            record.shutdownWindowsShell = entry.shutdownWindowsShell;
            record.startupPasswordProtection = entry.startupPasswordProtection;
        }
    });
}

bool StartupProtectionAllowed(std::int64_t firstManagerPassword)
{
    // Any nonzero value counts, a negative one included.
    return firstManagerPassword != 0;
}

} // namespace zentova
