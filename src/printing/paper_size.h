// Paper sizes by their Windows paper numbers, as the printer options speak of them, and the
// paper a page is printed on under the "Paper Size Control" option.
#pragma once

#include "store/printer_option_data.h"

#include <QPageSize>

namespace zentova {

inline constexpr int kPaperLetter = 1;
inline constexpr int kPaperA4 = 9;
// Numbers from here on are sizes of the printer's own (custom sizes, rolls).
inline constexpr int kFirstCustomPaper = 256;

// The Windows paper number of a page size; a size without one counts as custom.
int PaperNumber(const QPageSize& pageSize);
// The page size of a Windows paper number; an invalid QPageSize when the number names none.
QPageSize PageSizeOfPaper(int paperNumber);

bool IsStandardPaper(int paperNumber);

// The paper to print on: a standard size other than A4 becomes A4 unless the options leave the
// paper to the operating system; A4 and the printer's own sizes stay as they are.
int PaperToPrintOn(int printerPaper, const TPrinterOptionData& options);

} // namespace zentova
