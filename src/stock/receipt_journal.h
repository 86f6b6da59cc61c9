// Receiving a purchase order writes five files: the goods-received note ("RCV"), the order
// history ("PHF"), the stock purchases ("SPT"), the stock ("SCN") and, last, the pending orders
// ("PDF") without the order, which is the moment the receipt counts. Before the first of them the
// journal "RCJ" keeps how the first four stood; it is removed after the last. A start that finds
// it (the program stopped in between) settles the receipt: an order no longer pending was
// received whole and the journal only goes; an order still pending was not, and the four files
// are put back as the journal has them, so that the order can be received again exactly once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentova {

inline constexpr const char* kReceiptJournalFile = "RCJ";

// How the manager is told an order: "purchase order " and its number as shown.
std::string PurchaseOrderName(std::uint32_t order);

// Writes the journal for receiving the order numbered `order` (synced). A journal still there
// (a receipt that failed and could not be settled) is raised as an EInOutError, untouched.
void BeginReceiptJournal(std::uint32_t order);
// Removes it once the pending orders no longer hold the order.
void EndReceiptJournal();

// Settles a receipt the journal tells was under way. Returns what the manager is told, none when
// there was no journal. A journal that cannot be read is kept as a damaged copy and told.
std::optional<std::string> SettleInterruptedReceipt();

// What settling a receipt that failed while the program runs did with it.
enum class TReceiptSettled {
    Completed, // the order had left the pending orders (or the journal was gone): the receipt stands whole
    Undone,    // the four files are back as they were and the order is still pending
};
// Settles the receipt of the order numbered `order`, whose journal was written, at once, as the
// next start would. Raises what the files raise; the journal then stays for the next start.
TReceiptSettled SettleFailedReceipt(std::uint32_t order);

} // namespace zentova
