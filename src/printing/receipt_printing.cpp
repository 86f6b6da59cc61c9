// Printing a receipt through the document printer.
#include "printing/receipt_printing.h"

namespace zentova {

std::string ReceiptDocumentTitle(const transrec& transaction)
{
    // Numbers print as number + 1; "no number" (all bits set) wraps round to 0.
    return "Receipt " + std::to_string(static_cast<std::uint32_t>(transaction.number + 1u));
}

void PrintReceipt(const transrec& transaction, const TReceiptRenderer& renderer, const TReceiptContext& context,
                  TDocumentPrinter& printer)
{
    const QImage picture = renderer.GetReceipt(transaction, context, TReceiptOptions::PrintedReceipt());
    TPrinterOptionData options;
    std::string printerName;
    printer.GetReceiptPrinter(options, printerName);
    printer.PrintDocument(picture, ReceiptDocumentTitle(transaction), printerName, options);
}

} // namespace zentova
