// Working out, rendering and printing kitchen tickets.
#include "printing/kitchen_tickets.h"

#include "common/number_text.h"

#include <algorithm>

namespace zentova {

namespace {

// Both snapshots go through GetFinal with the same merge setting, so the before and after lists
// are built alike and can be compared entry by entry; the callback answers 0.0 whatever its two
// bytes are.
std::vector<ordqtyrec> Merged(const TOrderLines& lines)
{
    return GetFinal(lines, TMergeLines::Merge, TStopAtMarker::No, [](std::uint8_t, std::uint8_t) { return 0.0; }).lines;
}

// Matches on category and item only, so lines that differ just in their details count as the same
// item; gives the first match, or nullptr.
const ordqtyrec* FindSame(const std::vector<ordqtyrec>& lines, const tordlistitem& line)
{
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const ordqtyrec& entry) {
        return entry.line.category == line.category && entry.line.item == line.item;
    });
    return found == lines.end() ? nullptr : &*found;
}

// The choice's text up to its "(" is the role and a space.
std::string TicketTitle(const TCategoryPrinterChoice& choice)
{
    // Example: "Kitchen A (Printer 1)" keeps "Kitchen A " and becomes "Kitchen A Order"; without a
    // "(", find gives npos and the whole text is kept.
    return choice.text.substr(0, choice.text.find('(')) + "Order";
}

} // namespace

// Goes through a ticket so that a role is worked out exactly as a ticket's Role() does: "Kitchen A
// (Printer 1)" gives "Kitchen A".
std::string KitchenRole(const TCategoryPrinterChoice& choice)
{
    TKitchenTicket ticket;
    ticket.title = TicketTitle(choice);
    return ticket.Role();
}

std::string TKitchenTicket::DocumentTitle() const { return "Order " + OrdDatToStr(number); }

std::string TKitchenTicket::Role() const
{
    const std::string suffix = " Order";
    // The size check keeps compare's position in range; a title not ending in " Order" comes back
    // whole.
    if (title.size() >= suffix.size() && title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0)
        return title.substr(0, title.size() - suffix.size());
    return title;
}

std::vector<TKitchenTicket> KitchenTickets(const TOrderLines& oldLines, const TOrderLines& newLines,
                                           const TCategoryList& categories, const TCategoryPrinters& printers,
                                           std::uint32_t& orderNumber)
{
    const std::vector<ordqtyrec> before = Merged(oldLines);
    std::vector<ordqtyrec> after = Merged(newLines);
    // Items present before but gone now are added with quantity 0, after the new lines, so their
    // removal still makes a cancellation ticket.
    for (const auto& entry : before) {
        if (!FindSame(after, entry.line))
            after.push_back({entry.line, 0});
    }

    std::vector<TKitchenTicket> tickets;
    for (const auto& entry : after) {
        const tordlistitem& line = entry.line;
        // Non-item lines make no ticket, and a category beyond the list is skipped rather than
        // indexed.
        if (!line.IsItem() || line.category >= categories.size())
            continue;
        const ordqtyrec* old = FindSame(before, line);
        const std::uint32_t had = old ? old->quantity : 0;
        const TCategoryPrinterChoice& choice = printers.Choice(categories[line.category].printer);
        TKitchenTicket ticket;
        ticket.title = TicketTitle(choice);
        ticket.printerName = choice.printerName;
        ticket.optionIndex = choice.optionIndex;
        // Each ticket carries the item line with its details cleared.
        tordlistitem single = line;
        single.details.clear();
        // Example: 2 before and 5 now gives units 2, 3 and 4, so three tickets; when the quantity
        // did not grow the loop does not run.
        for (std::uint32_t unit = had; unit < entry.quantity; ++unit) {
            // The low byte counts the order's tickets and wraps without touching the number.
            orderNumber = (orderNumber & ~0xFFu) | ((orderNumber + 1) & 0xFFu);
            ticket.number = static_cast<std::int32_t>(orderNumber);
            ticket.lines = {single};
            tickets.push_back(ticket);
        }
        // Example: 5 before and 2 now gives one cancellation ticket with three copies of the line;
        // a cancellation does not count in `orderNumber`.
        if (entry.quantity < had) {
            ticket.number = kCancellationTicket;
            ticket.lines.assign(had - entry.quantity, single);
            tickets.push_back(ticket);
        }
    }
    return tickets;
}

void PrintKitchen(const transrec& oldOrder, const transrec& newOrder, std::uint32_t& orderNumber,
                  const TCategoryList& categories, const TCategoryPrinters& printers, const TKitchenPrinting& printing)
{
    const std::vector<TKitchenTicket> tickets =
        KitchenTickets(oldOrder.order.lines, newOrder.order.lines, categories, printers, orderNumber);
    const auto output = [&](const TKitchenTicket& ticket) {
        // Without a display every ticket prints, so that none is lost.
        return printing.output && printing.display ? printing.output(ticket.Role()) : TKitchenOutput::Printed;
    };
    bool displayFailed = false;
    // With no tickets the display is not called; with tickets it is called even when none of them
    // is displayed, and then gets an empty list.
    if (printing.display) {
        std::vector<TKitchenTicket> displayed;
        std::ranges::copy_if(tickets, std::back_inserter(displayed),
                             [&](const TKitchenTicket& ticket) { return OutputDisplays(output(ticket)); });
        displayFailed = !tickets.empty() && !printing.display(displayed);
    }
    // Without a printer the tickets have still been counted in `orderNumber` and shown on the
    // display.
    if (!printing.printer)
        return;
    for (const auto& ticket : tickets) {
        // "No Printing" tickets are skipped; display-only tickets print too when the display could
        // not keep them.
        if (ticket.optionIndex == TCategoryPrinterChoice::kNoOptions || (!OutputPrints(output(ticket)) && !displayFailed))
            continue;
        // A copy of the whole new order with only this ticket's lines and number;
        // kCancellationTicket's -1 arrives as 0xFFFFFFFF.
        transrec picture = newOrder;
        picture.order.lines = ticket.lines;
        picture.order.orderNumber = static_cast<std::uint32_t>(ticket.number);
        // A cancellation's copies are merged in the picture; added units are drawn separately.
        const QImage image =
            printing.render(picture, ticket.title, ticket.IsCancellation() ? TMergeLines::Merge : TMergeLines::Separate);
        printing.printer->PrintDocument(image, ticket.DocumentTitle(), ticket.printerName,
                                        printing.options(ticket.optionIndex), kDefaultPrintMeasure, 0, 0);
    }
}

} // namespace zentova
