// Kitchen and bar tickets: what changed in an order between the sale screen's snapshot and the
// order as the screen is left. Every unit added becomes a ticket of its own on its category's
// printer; the units taken away go on one cancellation ticket. Working out the tickets is
// KitchenTickets; PrintKitchen renders and prints them.
#pragma once

#include "printing/document_printer.h"
#include "printing/kitchen_output.h"
#include "sales/category_printers.h"
#include "sales/sales_menu.h"
#include "sales/transaction.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zentova {

// The number of a cancellation ticket.
inline constexpr std::int32_t kCancellationTicket = -1;

struct TKitchenTicket {
    // One line for an added unit; one copy of the line per removed unit for a cancellation.
    TOrderLines lines;
    // The order-number field after this ticket was counted, or kCancellationTicket.
    std::int32_t number = kCancellationTicket;
    // The printer's role followed by " Order" ("Kitchen A Order").
    std::string title;
    std::string printerName;
    // Into the printer option list; TCategoryPrinterChoice::kNoOptions for "No Printing".
    std::size_t optionIndex = TCategoryPrinterChoice::kNoOptions;

    bool IsCancellation() const { return number == kCancellationTicket; }
    // "Order " + the ticket number text ("12/3", or "CANCELLATION").
    std::string DocumentTitle() const;
    // The printer's role: the title without its " Order".
    std::string Role() const;
    bool operator==(const TKitchenTicket&) const = default;
};

// The tickets for the change from `oldLines` to `newLines`, in the order of the new lines (then
// the items that left the order). Discount lines and marker lines never make a ticket. Each
// added unit counts one more ticket in the low byte of `orderNumber` (modulo 256; the order's
// number in the higher bits stays).
std::vector<TKitchenTicket> KitchenTickets(const TOrderLines& oldLines, const TOrderLines& newLines,
                                           const TCategoryList& categories, const TCategoryPrinters& printers,
                                           std::uint32_t& orderNumber);

struct TKitchenPrinting {
    // The ticket's picture: the receipt renderer's kitchen-ticket shape with the title, merged
    // for cancellations.
    std::function<QImage(const transrec& ticket, const std::string& title, TMergeLines merge)> render;
    // The options of an entry of the printer option list.
    std::function<TPrinterOptionData(std::size_t optionIndex)> options;
    TDocumentPrinter* printer = nullptr;
    // Where a role's tickets go; printed everywhere when not given.
    std::function<TKitchenOutput(const std::string& role)> output;
    // Shows the tickets of the roles that are displayed, once for all of them; false when they
    // could not be kept, and they are then printed as well.
    std::function<bool(const std::vector<TKitchenTicket>& tickets)> display;
};

// Prints the tickets for the change from `oldOrder` to `newOrder` (both made by CurrentTrans at
// the same time) and counts them in `orderNumber`. Tickets of a category that prints nowhere
// are counted but not rendered; those of a role that is displayed go to the display.
void PrintKitchen(const transrec& oldOrder, const transrec& newOrder, std::uint32_t& orderNumber,
                  const TCategoryList& categories, const TCategoryPrinters& printers, const TKitchenPrinting& printing);

} // namespace zentova
