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

// Writes the journal for receiving the order numbered `order` (synced, replacing any old one).
void BeginReceiptJournal(std::uint32_t order);
// Removes it once the pending orders no longer hold the order.
void EndReceiptJournal();

// Settles a receipt the journal tells was under way. Returns what the manager is told, none when
// there was no journal. A journal that cannot be read is kept as a damaged copy and told.
std::optional<std::string> SettleInterruptedReceipt();

} // namespace zentova
