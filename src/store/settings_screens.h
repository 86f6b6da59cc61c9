// What the settings screens do on entry and on "Don't Save", as operations on the settings; the
// screens read their controls and call these. Values owned elsewhere (payment types, managers,
// fade speed) are saved or restored by the screens through their owners.
#pragma once

#include "store/settings.h"

#include <string>

namespace zentova {

// The receipt header as the screen edits it: two lines.
struct THeaderLines {
    std::string line1;
    std::string line2;

    bool operator==(const THeaderLines&) const = default;
};

// The first two lines of a stored header (lines end with CR LF, LF or CR).
THeaderLines SplitHeader(const std::string& header);
// line 1 + CR LF + line 2 + CR LF.
std::string JoinHeader(const THeaderLines& lines);

// Receipt generation: what entry remembers, and the header lines the screen shows.
struct TReceiptScreenEntry {
    std::string receiptHeader;
    TRounding rounding = TRounding::DontRound;
    bool alwaysRoundDown = false;
    bool gratuityPromptCashUpNow = true;
    bool gratuityPromptCashUpLater = true;
    std::uint8_t numberOfTables = 1;
    TReceiptFont receiptFont;
    THeaderLines lines;
};

TReceiptScreenEntry EnterReceiptScreen(const TSettings& settings);
// "Don't Save": every remembered value comes back, the order list is rebuilt for the number of
// tables, and CFG is saved. The screen reloads the payment types.
void RestoreReceiptScreen(TSettings& settings, const TReceiptScreenEntry& entry);
// Leaving with the changes: the two lines become the header, and CFG is saved. The screen saves
// the payment types.
void KeepReceiptScreen(TSettings& settings, const THeaderLines& lines);

// VAT: the four values entry remembers and "Don't Save" puts back (CFG saved).
struct TVatScreenEntry {
    bool pricesIncludeVat = true;
    bool registeredForVat = true;
    double vatRate = 14;
    std::string vatDisplayName;
};

TVatScreenEntry EnterVatScreen(const TSettings& settings);
void RestoreVatScreen(TSettings& settings, const TVatScreenEntry& entry);

// Printers: entry takes TSettings::VertCfg, "Don't Save" TSettings::RevertCfg.

// Security + performance: the two settings of this file that entry remembers. Whether the user
// keeps or restores them, leaving saves CFG (and the screen saves managers and fade speed).
struct TSecurityScreenEntry {
    bool shutdownWindowsShell = false;
    bool startupPasswordProtection = false;
};

TSecurityScreenEntry EnterSecurityScreen(const TSettings& settings);
enum class TLeaveChoice { Keep, Restore };
void LeaveSecurityScreen(TSettings& settings, const TSecurityScreenEntry& entry, TLeaveChoice choice);
// "Startup Manager-Password Protection" can be ticked only while the first manager has a
// password.
bool StartupProtectionAllowed(std::int64_t firstManagerPassword);

} // namespace zentova
