// Paper numbers and the paper-size option.
#include "printing/paper_size.h"

namespace zentova {

// A size that is not valid counts as 0 here, and 0, negatives and any number from 256 up all come
// out as kFirstCustomPaper, so the result is either a standard number from 1 to 255 or exactly
// 256.
int PaperNumber(const QPageSize& pageSize)
{
    const int number = pageSize.isValid() ? pageSize.windowsId() : 0;
    return number > 0 && number < kFirstCustomPaper ? number : kFirstCustomPaper;
}

QPageSize PageSizeOfPaper(int paperNumber)
{
    if (!IsStandardPaper(paperNumber))
        return {};
    // A standard number that Qt knows no page size for maps to QPageSize::Custom, and that also
    // gives the invalid QPageSize.
    const QPageSize::PageSizeId id = QPageSize::id(paperNumber);
    if (id == QPageSize::Custom)
        return {};
    return QPageSize(id);
}

bool IsStandardPaper(int paperNumber)
{
    return paperNumber > 0 && paperNumber < kFirstCustomPaper;
}

int PaperToPrintOn(int printerPaper, const TPrinterOptionData& options)
{
    const bool programChooses = options.PaperSizeControl() == TPaperSizeControl::Program;
    // Letter (1) on a printer under the Program setting becomes A4 (9). A4 and custom sizes such
    // as 300 pass through unchanged. Under any other setting every number passes through.
    return programChooses && IsStandardPaper(printerPaper) && printerPaper != kPaperA4 ? kPaperA4 : printerPaper;
}

} // namespace zentova
