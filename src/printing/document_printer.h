// What the code that prints documents (receipts, kitchen tickets, order documents) needs from the
// printers: this terminal's receipt printer and a print that never blocks the caller. TPrinters
// (printers.h) implements it; the shell hands it to the callers.
#pragma once

#include "store/printer_option_data.h"

#include <QImage>

#include <string>

namespace zentova {

// A measure of PrintDocument left to the printer: the printable width, or centred.
inline constexpr double kDefaultPrintMeasure = -1;

class TDocumentPrinter {
public:
    virtual ~TDocumentPrinter() = default;

    // The printer and options of this terminal's receipts.
    virtual void GetReceiptPrinter(TPrinterOptionData& options, std::string& printerName) const = 0;
    // Prints a copy of the picture under the job title, in the background; width, left and top in
    // centimetres (kDefaultPrintMeasure: the printable width, centred, top = left). A printer that
    // is not installed prints nothing; a failing print is reported as a soft error. The caller
    // keeps its picture.
    virtual void PrintDocument(const QImage& picture, const std::string& title, const std::string& printerName,
                               const TPrinterOptionData& options, double widthCm = kDefaultPrintMeasure,
                               double leftCm = kDefaultPrintMeasure, double topCm = kDefaultPrintMeasure) = 0;
    // Sends the cash drawer's pulse to this terminal's receipt printer, behind the prints
    // already on their way to it; never blocks. False when that printer has no drawer port
    // this program can drive (only ESC/POS printers have one).
    virtual bool OpenCashDrawer() { return false; }
};

} // namespace zentova
