// The journal of a part payment and the settling of one that was cut short.
#include "sales/part_payment_journal.h"

#include "common/exception.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/file_channel.h"
#include "store/record_io.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace zentova {

namespace {

// Version 2 adds the owner and the lines before the part after the first version's fields.
constexpr std::int32_t kJournalVersion = 2;
// A first-version journal ends after the lines that stay; the reader then leaves the owner and the
// earlier lines at their defaults.
constexpr std::int32_t kFirstJournalVersion = 1;
// The prefix and suffix also pick the journals out of the data folder at a start.
constexpr const char* kJournalPrefix = "part_payment_";
constexpr const char* kJournalSuffix = ".journal";
// The sales file the part's sale goes to.
constexpr const char* kSalesFile = "DAT";

void WriteCount(TFileChannel& file, std::size_t count)
{
    blockwriteinteger(file, static_cast<std::int32_t>(count));
}

// A count of entries that each take at least a byte of what is left of the file; a journal that
// says more is damaged.
std::size_t ReadCount(TFileChannel& file)
{
    const std::int32_t count = blockreadinteger(file);
    if (count < 0 || static_cast<std::uint64_t>(count) > file.FileSize() - file.Position())
        throw EInOutError("The part payment journal \"" + file.FileName() + "\" counts more entries than it holds");
    return static_cast<std::size_t>(count);
}

// Writes a count before each level: the lines, then per line its detail lists, then per list its
// doubles; ReadLines reads them back in the same order.
void WriteLines(TFileChannel& file, const TOrderLines& lines)
{
    WriteCount(file, lines.size());
    for (const tordlistitem& line : lines) {
        blockwritebyte(file, line.category);
        blockwritebyte(file, line.item);
        blockwritedouble(file, line.value);
        WriteCount(file, line.details.size());
        for (const detarray& batches : line.details) {
            WriteCount(file, batches.size());
            for (const double quantity : batches)
                blockwritedouble(file, quantity);
        }
    }
}

TOrderLines ReadLines(TFileChannel& file)
{
    TOrderLines lines(ReadCount(file));
    for (tordlistitem& line : lines) {
        line.category = blockreadbyte(file);
        line.item = blockreadbyte(file);
        line.value = blockreaddouble(file);
        line.details.resize(ReadCount(file));
        for (detarray& batches : line.details) {
            batches.resize(ReadCount(file));
            for (double& quantity : batches)
                quantity = blockreaddouble(file);
        }
    }
    return lines;
}

// The sale's number as the staff see it on its receipt.
std::string SaleName(std::uint32_t sale)
{
    // Widened first, so the largest 32-bit number still reads as one more instead of wrapping to
    // 0; sale 0 reads as "sale 1".
    return "sale " + std::to_string(std::uint64_t{sale} + 1);
}

std::string TableName(std::size_t table)
{
    return "table " + std::to_string(table + 1);
}

std::string SettledText(const TPartPayment& payment, bool saved, bool tablesKept, const std::string& owed)
{
    // No line stays when the payment was the whole bill, or its last part.
    const bool whole = payment.rest.empty();
    std::string text = "A terminal stopped while " + std::string(whole ? "the bill" : "part of the bill") + " of " +
                       TableName(payment.table) + " was being paid. ";
    text += whole ? "The payment" : "The part";
    const std::string owes = owed.empty() ? std::string(".") : ": " + owed + ".";
    // Without tables the sentence ends after the sale's name; with them a saved whole bill adds
    // that the table is free, a saved part adds what is still owed.
    if (saved)
        text += " was saved as " + SaleName(payment.sale) +
                (!tablesKept ? "." : whole ? "; the table is free." : "; the table now holds only what is still to be paid" + owes);
    else
        text += " was not saved: nothing of it was paid" +
                std::string(tablesKept ? ", and the table holds all of its items" + owes : ".");
    return text;
}

} // namespace

std::string PartPaymentJournalName(std::size_t table)
{
    // Table index 0 gives "part_payment_1.journal"; the folder scan undoes this by subtracting
    // one.
    return kJournalPrefix + std::to_string(table + 1) + kJournalSuffix;
}

void BeginPartPayment(const TPartPayment& payment)
{
    TFileChannel file;
    file.OpenRewrite(DynCompat(PartPaymentJournalName(payment.table)));
    // The field order here is the one ReadPartPayment expects; the owner and the earlier lines
    // follow the first version's fields, so that prefix reads the same in both versions.
    blockwriteinteger(file, kJournalVersion);
    blockwriteinteger(file, static_cast<std::int32_t>(payment.table));
    blockwriteinteger(file, static_cast<std::int32_t>(payment.sale));
    WriteLines(file, payment.rest);
    blockwriteinteger(file, payment.owner);
    WriteLines(file, payment.before);
    file.Close();
}

void EndPartPayment(std::size_t table)
{
    const std::string path = DynCompat(PartPaymentJournalName(table));
    std::error_code error;
    // The error_code form reports a failure instead of throwing it; a journal already gone sets no
    // error, since remove then only answers false.
    std::filesystem::remove(path, error);
    if (error)
        throw EInOutError("Cannot remove the part payment journal \"" + path + "\": " + error.message());
}

std::optional<TPartPayment> ReadPartPayment(std::size_t table)
{
    TPartPayment payment;
    TFileChannel file;
    try {
        file.OpenRead(DynCompat(PartPaymentJournalName(table)));
        const std::int32_t version = blockreadinteger(file);
        // A journal naming another table, or of a version not known, counts as none, like one that
        // does not read.
        if ((version != kJournalVersion && version != kFirstJournalVersion) ||
            blockreadinteger(file) != static_cast<std::int32_t>(table))
            return std::nullopt;
        payment.table = table;
        payment.sale = static_cast<std::uint32_t>(blockreadinteger(file));
        payment.rest = ReadLines(file);
        if (version == kJournalVersion) {
            const std::int32_t owner = blockreadinteger(file);
            // An owner that would not fit the 16-bit field, or is below -1, makes the journal
            // count as unreadable.
            if (owner < -1 || owner > std::numeric_limits<std::int16_t>::max())
                return std::nullopt;
            payment.owner = static_cast<std::int16_t>(owner);
            payment.before = ReadLines(file);
        }
        // Bytes left over after the last field also make it unreadable.
        if (file.Position() != file.FileSize())
            return std::nullopt;
        file.Close();
    } catch (const EInOutError&) {
        return std::nullopt;
    }
    return payment;
}

std::optional<std::string> SettlePartPayment(std::size_t table, TTables* tables, const TOwedText& owed)
{
    const std::string path = DynCompat(PartPaymentJournalName(table));
    std::error_code error;
    // A status that cannot be read counts as no journal.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return std::nullopt;
    const std::optional<TPartPayment> payment = ReadPartPayment(table);
    if (!payment) {
        // The copy is taken before the removal, so the damaged journal is neither settled nor
        // reported again at the next start.
        const std::string copy = KeepDamagedCopy(path);
        EndPartPayment(table);
        return "The journal of a part of the bill of " + TableName(table) +
               " that a terminal was paying when it stopped, \"" + path + "\", cannot be read; a copy is kept as \"" +
               copy + "\". Check the table against the sales of today before it is paid again.";
    }
    // The sale takes its number under the write token, so a counter that has reached it holds it.
    const bool saved = StoredCounter(kSalesFile) >= payment->sale;
    const bool tablesKept = tables && table < tables->Count();
    std::string owes;
    if (tablesKept) {
        ordlisttype& order = tables->EditOrder(table);
        // The stop took the table's order with it: the journal gives it back, to the same waiter.
        const bool lost = order.IsFree() && order.lines.empty();
        // A saved sale always leaves the rest, lost order or not; an unsaved one puts the earlier
        // lines back only on a lost order and otherwise leaves the table as it is.
        if (saved)
            order.lines = payment->rest;
        else if (lost)
            order.lines = payment->before;
        // The waiter is put back only when lines were put back.
        if (lost && !order.lines.empty())
            order.owner = payment->owner;
        // Only when the lines were replaced is the pending payment cleared and the table handed to
        // NumberOrFreeTable.
        if (saved || lost) {
            order.payPending = false;
            tables->NumberOrFreeTable(table);
        }
        // The owed text is asked only for lines that remain, so an empty table adds nothing to the
        // message.
        if (owed && !order.lines.empty())
            owes = owed(table, order.lines);
    }
    // The journal goes even when nothing on the table changed; a failed removal throws, and no
    // text is returned.
    EndPartPayment(table);
    return SettledText(*payment, saved, tablesKept, owes);
}

std::vector<std::string> SettleInterruptedPartPayments(TTables* tables, const TOwedText& owed)
{
    // The folder comes from table 0's journal path, so it is the folder that BeginPartPayment and
    // EndPartPayment use.
    const std::string folder = std::filesystem::path(DynCompat(PartPaymentJournalName(0))).parent_path().string();
    const std::string prefix = kJournalPrefix;
    const std::string suffix = kJournalSuffix;
    std::vector<std::size_t> journals;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        // At most six digits with no leading zero, so stoul cannot overflow and subtracting one
        // never wraps; "part_payment_12.journal" gives table 11.
        if (number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos || number == "0" ||
            number[0] == '0')
            continue;
        journals.push_back(static_cast<std::size_t>(std::stoul(number)) - 1);
    }
    // Sorted so the tables are settled and told in ascending order, whatever order the directory
    // lists them in.
    std::sort(journals.begin(), journals.end());
    std::vector<std::string> told;
    for (const std::size_t table : journals)
        if (std::optional<std::string> text = SettlePartPayment(table, tables, owed))
            told.push_back(std::move(*text));
    return told;
}

} // namespace zentova
