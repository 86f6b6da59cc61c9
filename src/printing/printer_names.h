// Printer names as the system lists and stores them: comparing a stored name with an installed
// one, finding names in lists, and the order printers are listed in. No printing system here.
#pragma once

#include <string>
#include <vector>

namespace zentova {

// What IsPrinter answers for a name that is not installed.
inline constexpr int kNotAPrinter = 255;

// The bare name of a printer: lower case, cut at the first " on " (a port or server part), then
// everything up to and including the last "\" dropped (the server part of a shared printer), so
// "\\server\Kitchen on Ne01:" becomes "kitchen".
std::string ExtractPrinterName(const std::string& name);

// Whether two names stand for the same printer (compared through ExtractPrinterName).
bool EqualPrinters(const std::string& a, const std::string& b);

// The index of the first entry that EqualPrinters the name, or -1.
int PrinIndexOf(const std::vector<std::string>& list, const std::string& name);

// Sorts names ascending by their letters, digits and spaces compared without regard to case;
// other characters are ignored, and names that compare equal keep their order.
void AlphaSortList(std::vector<std::string>& names);

// The index of the last entry equal to the name ignoring case, or -1.
int PrinterIndex(const std::vector<std::string>& installed, const std::string& name);
bool PrinterExists(const std::vector<std::string>& installed, const std::string& name);

// The index of the name among the installed printers, or kNotAPrinter.
int IsPrinter(const std::vector<std::string>& installed, const std::string& name);

} // namespace zentova
