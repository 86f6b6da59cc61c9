// The forms of the printers screen: changing a role's printer, adding a network receipt
// printer, and an ESC/POS printer's connection, paper and cutter. The fields they show and the checks of what was chosen or typed; the screen shows
// the dialog and TPrinters applies the result.
#pragma once

#include "common/field_list.h"
#include "printing/escpos_printers.h"
#include "store/printer_option_data.h"
#include "store/user_checks.h"

#include <string>
#include <vector>

namespace zentova {

// "Change " + role + " Printer".
std::string ChangePrinterTitle(const std::string& role);

// "Printer Address" (the installed printers, the current one chosen when installed) and "Paper
// Size Control" ("Zentova (Default)", "Operating System", chosen by the option byte), then the
// buttons "Change" and "Don't Change".
TFieldList ChangePrinterFields(const std::vector<std::string>& installed, const std::string& currentPrinter,
                               const TPrinterOptionData& options);
// Both fields must be chosen; `values` holds the chosen indices as text, the printer's among
// `printerCount` installed printers.
TFormCheck CheckChangePrinter(const TFieldList& values, std::size_t printerCount);

struct TPrinterChoice {
    std::string printerName;
    TPrinterOptionData options;
};
// What an accepted form chose.
TPrinterChoice ChosenPrinter(const std::vector<std::string>& installed, const TFieldList& values);

inline constexpr const char* kNewReceiptPrinterTitle = "New Receipt Printer";

// The field "Computer Name" + line break + "Filter (* allowed)", then "Create" and "Don't Create".
TFieldList NewReceiptPrinterFields();
// Not empty, and only letters, digits, "-" and "*".
TFormCheck CheckNewReceiptPrinter(const std::string& filter);

inline constexpr const char* kEscPosPrinterTitle = "ESC/POS Printer";

// "Name", "Connection" ("Raw Queue", "Network", "Device"), "Address" (the queue's name,
// host:port or the device's path), "Paper Width" ("58 mm", "80 mm"), "Cutter" ("Yes", "No"),
// then "Save" and "Don't Save"; filled from `current`.
TFieldList EscPosPrinterFields(const TEscPosPrinter& current);
// What the form holds (an unchosen connection, width or cutter reads as none of its values).
TEscPosPrinter ChosenEscPosPrinter(const TFieldList& values);
// CheckEscPosPrinter's refusal on the field it is about; the choices must be made. `others` are
// the names the printer may not take.
TFormCheck CheckEscPosPrinterForm(const TFieldList& values, const std::vector<std::string>& others);

} // namespace zentova
