// How the bytes of a transaction file read when the quick look at its end is not enough: which
// records read cleanly, in which layout (with or without extension blocks), what is damaged and
// whether the only fault is a torn tail (an append cut short after the counted records).
#pragma once

#include "sales/transaction_record.h"
#include "store/damaged_file.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zentova {

struct TTransFileScan {
    TTransExtension extension = TTransExtension::Present;
    std::uint32_t headerCounter = 0;
    std::uint32_t headerCount = 0;
    // Every record that reads cleanly, in file order, counted or not.
    std::vector<TRecordSpan> records;
    // Bytes that cannot be read, the torn tail not included.
    std::vector<TRecordSpan> damaged;
    // Where an append cut short begins, when there is one.
    std::optional<std::uint64_t> tornTail;
    // A whole record after the counted ones that reads exactly as the program writes one: an
    // append that stopped before the header counted it. It is the last of `records` and counts.
    bool uncounted = false;

    // Every counted record reads, nothing else is there but a torn tail or an uncounted record.
    bool Intact() const { return damaged.empty() && records.size() == std::size_t{headerCount} + (uncounted ? 1 : 0); }
    // Where the first fault lies: damage, a record the header does not count, or the header.
    std::uint64_t FirstFault() const;
    // The end of the last clean record (the header's end when there is none).
    std::uint64_t RecordsEnd() const;
};

// Reads the file's bytes in one layout.
TTransFileScan ScanTransBytes(const std::vector<std::uint8_t>& bytes, TTransExtension extension);
// Reads them in the preferred layout and, when the file is not intact that way, in the other:
// the layout in which the file is intact, else the one that reads more records, wins.
TTransFileScan ScanTransFile(const std::vector<std::uint8_t>& bytes, TTransExtension preferred);
// How many ScanTransFile calls this process has made: the whole-file scan is meant to run once
// per damage, never once per sale, and the tests count it.
std::uint64_t TransFileScans();

} // namespace zentova
