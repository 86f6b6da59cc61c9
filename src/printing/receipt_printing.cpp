// Printing a receipt through the document printer.
#include "printing/receipt_printing.h"

#include "stock/sale_dispatch.h"

namespace zentova {

void PrintReceipt(const transrec& transaction, const TReceiptRenderer& renderer, const TReceiptContext& context,
                  TDocumentPrinter& printer)
{
    // Uses the printed-receipt options, so the lines are merged and the time keeps its seconds.
    const QImage picture = renderer.GetReceipt(transaction, context, TReceiptOptions::PrintedReceipt());
    TPrinterOptionData options;
    std::string printerName;
    // Gets the name and options of this terminal's receipt printer, which the print call then
    // uses.
    printer.GetReceiptPrinter(options, printerName);
    printer.PrintDocument(picture, ReceiptTitle(transaction.number), printerName, options);
}

} // namespace zentova
