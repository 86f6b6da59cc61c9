// A part of a table's bill paid on its own is two writes in two places: the sale appended to the
// sales file, then the table's order without the paid lines, which the server terminal holds for
// every terminal. Before the sale a journal of its own in the data folder
// ("part_payment_<table's number>.journal") keeps the sale's number and the lines that stay; it goes once the order is sent. Whoever
// finds it later (the server terminal when the paying client is lost, or any keeper of the data
// folder at its start) settles the pair: a sale the sales file holds leaves the table with the
// lines that stay, one it does not hold leaves the table as it was, with nothing paid.
#pragma once

#include "sales/order_line.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

class TTables;

struct TPartPayment {
    // The table's index and the number the part's sale is saved under.
    std::size_t table = 0;
    std::uint32_t sale = 0;
    // The table's confirmed lines once the part is paid (none when the part was the whole bill).
    TOrderLines rest;

    bool operator==(const TPartPayment&) const = default;
};

// The journal's file name for a table ("part_payment_1.journal" for the first table).
std::string PartPaymentJournalName(std::size_t table);

// Writes the journal (replaced atomically, synced) before the sale is saved. Raises EInOutError
// when it cannot be written; then nothing of the part may be saved.
void BeginPartPayment(const TPartPayment& payment);
// Removes it once the sale is saved and the order sent, or once the sale failed.
void EndPartPayment(std::size_t table);
// The journal of a table as written; none when there is none or it does not read whole.
std::optional<TPartPayment> ReadPartPayment(std::size_t table);

// Settles the journal of `table`, when there is one, on `tables` (none: the tables were lost with
// the terminal that held them, and only the staff are told). Returns what the staff are told. A
// journal that does not read is kept as a damaged copy and told; the table stays as it is.
std::optional<std::string> SettlePartPayment(std::size_t table, TTables* tables);

// The start of a terminal that keeps the data folder: every journal there is settled and told
// (no open table survives a start). Returns the texts told.
std::vector<std::string> SettleInterruptedPartPayments();

} // namespace zentova
