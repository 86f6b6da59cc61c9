// The forms of the printers screen: changing a role's printer and adding a network receipt
// printer. The fields they show and the checks of what was chosen or typed; the screen shows
// the dialog and TPrinters applies the result.
#pragma once

#include "common/field_list.h"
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

} // namespace zentova
