// A part of a table's bill paid on its own is two writes in two places: the sale appended to the
// sales file, then the table's order without the paid lines, which the server terminal holds for
// every terminal. Before the sale a journal of its own in the data folder
// ("part_payment_<table's number>.journal") keeps the sale's number, the lines that stay and the
// lines the table had; it goes once the order is sent. Whoever
// finds it later (the server terminal when the paying client is lost, or any keeper of the data
// folder at its start) settles the pair: a sale the sales file holds leaves the table with the
// lines that stay, one it does not hold leaves the table as it was, with nothing paid.
#pragma once

#include "sales/order_line.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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
    // Who had the table open, and its confirmed lines before the part was cut from them (none in
    // a journal of the first version), so that a start that lost the tables puts them back.
    std::int16_t owner = -1;
    TOrderLines before;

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

// What a table's lines still cost, for the staff ("1 x Cola (3.00 to pay)").
using TOwedText = std::function<std::string(std::size_t table, const TOrderLines& lines)>;

// Settles the journal of `table`, when there is one, on `tables` (none: only the staff are told).
// A table that lost its order with the stop (free and empty, as after a start) gets back what the
// journal says it holds, open by the same waiter: the lines that stay when the sale was saved,
// else the lines it had before. Returns what the staff are told, with what is still owed when
// `owed` is given. A journal that does not read is kept as a damaged copy and told; the table
// stays as it is.
std::optional<std::string> SettlePartPayment(std::size_t table, TTables* tables, const TOwedText& owed = {});

// The start of a terminal that keeps the data folder: every journal there is settled onto
// `tables` (when given) and told. Returns the texts told.
std::vector<std::string> SettleInterruptedPartPayments(TTables* tables = nullptr, const TOwedText& owed = {});

} // namespace zentova
