// The settings of one terminal as the program holds them while it runs: every field of the
// settings file with its default. Reading and writing the file is settings_file.h.
#pragma once

#include "store/printer_option_data.h"
#include "store/receipt_font.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zentova {

// A colour as 0x00BBGGRR.
constexpr std::uint32_t RgbColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
           static_cast<std::uint32_t>(blue) << 16;
}

// "Round To" of the receipt settings. The stored byte is kept even when it names no choice.
enum class TRounding : std::uint8_t { DontRound = 0, Nearest10Cents = 1, Nearest100Cents = 2 };

// The printer roles in the order of the printers list and of the option list.
enum class TPrinterRole : std::uint8_t { KitchenA = 0, KitchenB, BarA, BarB, Order, Receipt };
inline constexpr std::size_t kPrinterRoleCount = 6;

// The printer of a role that prints nothing.
inline constexpr const char* kNoPrinting = "No Printing";

struct TPrinterSlot {
    std::string printerName = kNoPrinting;
    TPrinterOptionData options;

    bool operator==(const TPrinterSlot&) const = default;
};

// A receipt printer for the terminals whose computer name matches the filter.
struct TNetworkReceiptPrinter {
    std::string printerName = kNoPrinting;
    std::string computerNameFilter;
    TPrinterOptionData options;

    bool operator==(const TNetworkReceiptPrinter&) const = default;
};

struct TSettingsRecord {
    std::string receiptHeader = "No Store Name";
    std::uint8_t numberOfTables = 1;
    // The summary viewer's stored choices.
    std::uint8_t summaryApplication = 0;
    std::uint8_t summaryReport = 0;
    bool summarySaveAndClose = false;
    bool summarySameSheet = true;
    // Kept for older files only; nothing decides anything by it. Only the digits 1 to 9 survive
    // a load.
    std::string legacyManagerPassword = "9586";
    std::uint8_t legacyReceiptPrinter = 0;
    std::uint8_t legacyKitchenPrinter = 0;
    // The sales menu version in use; -1 before the first one is made.
    std::int32_t menuVersion = -1;
    bool clientShell = false;
    bool serverShell = false;
    // The network server's computer name, which client terminals connect to.
    std::string serverHostName;
    bool pricesIncludeVat = true;
    TRounding rounding = TRounding::DontRound;
    bool alwaysRoundDown = false;
    std::uint16_t maxLookBackDays = 9999;
    std::int16_t materialsLeft = 256;
    std::int16_t materialsTop = 72;
    std::string backgroundPicture = "adminbk.bmp";
    bool showBackground = false;
    std::uint32_t mainWindowColour = RgbColour(61, 155, 221);
    // Indexed by TPrinterRole.
    std::array<TPrinterSlot, kPrinterRoleCount> printers{};
    double vatRate = 14;
    std::vector<TNetworkReceiptPrinter> networkReceiptPrinters;
    bool gratuityPromptCashUpNow = true;
    bool gratuityPromptCashUpLater = true;
    bool allowNegativeStock = false;
    bool shutdownWindowsShell = false;
    // The summary viewer's last position; -1 until it has one.
    std::int32_t summaryLeft = -1;
    std::int32_t summaryTop = -1;
    bool startupPasswordProtection = false;
    bool registeredForVat = true;
    TReceiptFont receiptFont;
    std::string vatDisplayName = "Vat";

    TPrinterSlot& Printer(TPrinterRole role) { return printers[static_cast<std::size_t>(role)]; }
    const TPrinterSlot& Printer(TPrinterRole role) const { return printers[static_cast<std::size_t>(role)]; }

    bool operator==(const TSettingsRecord&) const = default;
};

} // namespace zentova
