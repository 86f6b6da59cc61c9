// Printing a receipt: the renderer's picture sent to this terminal's receipt printer through the
// document printer.
#pragma once

#include "printing/document_printer.h"
#include "printing/receipt_renderer.h"

#include <string>

namespace zentova {

// Renders the transaction as a printed receipt (merged lines) and prints it on the receipt
// printer with the default width and placement.
void PrintReceipt(const transrec& transaction, const TReceiptRenderer& renderer, const TReceiptContext& context,
                  TDocumentPrinter& printer);

} // namespace zentova
