// The journal of a purchase order's receipt and the settling of an interrupted one.
#include "stock/receipt_journal.h"

#include "common/exception.h"
#include "sales/transaction_file.h"
#include "stock/purchase_lookups.h"
#include "stock/purchase_orders.h"
#include "stock/stock_receiving.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/file_channel.h"
#include "store/record_io.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace zentova {

namespace {

// The version written first in the journal; ReadJournal treats any other leading value as an
// unreadable journal, so a change to the layout below needs a new number here.
constexpr std::int32_t kJournalVersion = 1;
constexpr const char* kStockFileName = "SCN";
// The purchase files a receipt appends to, in the journal's order.
constexpr std::array<const char*, 3> kFiledCodes = {kGoodsReceivedFile, kOrderHistoryFile, kStockPurchaseFile};

// How one purchase file stood before the receipt: its record count and its stored counter.
// PutBackFiled cuts the file back to `count` records and writes it with `counter`.
struct TFiledState {
    std::uint32_t count = 0;
    std::uint32_t counter = 0;
};

// `filed` is indexed in kFiledCodes order. `stock` holds the whole stock file's bytes when
// `stockExisted`, and is empty otherwise.
struct TJournal {
    std::uint32_t order = 0;
    std::array<TFiledState, kFiledCodes.size()> filed;
    bool stockExisted = false;
    std::string stock;
};

// An error while checking counts as "not there" rather than raising.
bool FileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Layout: version, order, count and counter for each file in kFiledCodes order, the flag, then the
// stock bytes. No length goes before the bytes, so they must be the last thing written.
void WriteJournal(const TJournal& journal)
{
    TFileChannel file;
    file.OpenRewrite(DynCompat(kReceiptJournalFile));
    blockwriteinteger(file, kJournalVersion);
    blockwriteinteger(file, static_cast<std::int32_t>(journal.order));
    for (const TFiledState& state : journal.filed) {
        blockwriteinteger(file, static_cast<std::int32_t>(state.count));
        blockwriteinteger(file, static_cast<std::int32_t>(state.counter));
    }
    blockwritebool(file, journal.stockExisted);
    blockwritebytes(file, journal.stock);
    file.Close();
}

// The journal as written; none when it does not read whole.
std::optional<TJournal> ReadJournal(const std::string& path)
{
    TJournal journal;
    TFileChannel file;
    try {
        file.OpenRead(path);
        if (blockreadinteger(file) != kJournalVersion)
            return std::nullopt;
        journal.order = static_cast<std::uint32_t>(blockreadinteger(file));
        for (TFiledState& state : journal.filed) {
            state.count = static_cast<std::uint32_t>(blockreadinteger(file));
            state.counter = static_cast<std::uint32_t>(blockreadinteger(file));
        }
        journal.stockExisted = blockreadbool(file);
        // The stock bytes run to the end of the file, matching WriteJournal, which stores no
        // length for them.
        journal.stock = blockreadbytes(file, file.FileSize() - file.Position());
        file.Close();
    } catch (const EInOutError&) {
        return std::nullopt;
    }
    return journal;
}

// Cuts the records filed after the journal was written from the file, and puts its counter back.
void PutBackFiled(const std::string& code, const TFiledState& state)
{
    TTransArray list = ReadWholeOrderFile(code);
    // A file holding no more than the journal's count is left as it is, counter included. For
    // example, count 5 with 7 records now drops the last two and writes the file back with the
    // saved counter.
    if (list.size() <= state.count)
        return;
    // Records are removed from the end, so the ones filed before the journal stay in their order.
    while (list.size() > state.count)
        list.Remove(list.size() - 1);
    WriteTransArray(list, code, state.counter);
}

void PutBackStock(const TJournal& journal)
{
    const std::string path = DynCompat(kStockFileName);
    // When there was no stock file before the receipt, any file written since is deleted; a failed
    // delete is ignored.
    if (!journal.stockExisted) {
        std::error_code error;
        std::filesystem::remove(path, error);
        return;
    }
    TFileChannel file;
    // The stock file is rewritten with exactly the bytes saved in the journal.
    file.OpenRewrite(path);
    file.Write(journal.stock.data(), journal.stock.size());
    file.Close();
}

// Completes or undoes the receipt the journal tells; true when the order was received whole.
bool Settle(const TJournal& journal)
{
    // Leaving the pending orders is the receipt's last write, so the order's presence there
    // decides which way to settle.
    const TTransArray pending = ReadWholeOrderFile(kPendingOrderFile);
    bool stillPending = false;
    // Every pending record is visited. The flag becomes true when any record carries the journal's
    // order number.
    pending.ForEachInFileOrder([&](const transrec& order) { stillPending = stillPending || order.number == journal.order; });
    if (stillPending) {
        // The three purchase files and the stock are put back only when the order is still
        // pending; a receipt that reached its last write keeps everything.
        for (std::size_t i = 0; i < kFiledCodes.size(); ++i)
            PutBackFiled(kFiledCodes[i], journal.filed[i]);
        PutBackStock(journal);
    }
    // The journal goes in both cases. If a put-back above raises, this step is not reached and the
    // journal stays for another attempt.
    EndReceiptJournal();
    return !stillPending;
}

} // namespace

std::string PurchaseOrderName(std::uint32_t order)
{
    // Widened before adding one, so that 0xFFFFFFFF prints as 4294967296 instead of wrapping to 0.
    // Order 0 prints as "purchase order 1".
    return "purchase order " + std::to_string(std::uint64_t{order} + 1);
}

void BeginReceiptJournal(std::uint32_t order)
{
    // An existing journal holds the pre-receipt state of an unsettled receipt, so it is never
    // overwritten.
    if (FileExists(DynCompat(kReceiptJournalFile)))
        throw EInOutError("A receipt that failed earlier is still to be completed or undone (journal \"" +
                          DynCompat(kReceiptJournalFile) + "\"); start the program again first");
    TJournal journal;
    journal.order = order;
    // Each file's size and counter are taken before anything is appended, so that PutBackFiled can
    // cut back exactly to them.
    for (std::size_t i = 0; i < kFiledCodes.size(); ++i) {
        const TTransArray list = ReadWholeOrderFile(kFiledCodes[i]);
        journal.filed[i] = {static_cast<std::uint32_t>(list.size()), list.Counter()};
    }
    const std::string stock = DynCompat(kStockFileName);
    journal.stockExisted = FileExists(stock);
    if (journal.stockExisted) {
        // The whole stock file is copied into the journal so that PutBackStock can restore it byte
        // for byte.
        const std::vector<std::uint8_t> bytes = ReadWholeFile(stock);
        journal.stock.assign(bytes.begin(), bytes.end());
    }
    WriteJournal(journal);
}

void EndReceiptJournal()
{
    std::error_code error;
    // Removing a file that is already gone sets no error, so ending twice does not raise.
    std::filesystem::remove(DynCompat(kReceiptJournalFile), error);
    if (error)
        throw EInOutError("Cannot remove the receipt journal \"" + DynCompat(kReceiptJournalFile) +
                          "\": " + error.message());
}

std::optional<std::string> SettleInterruptedReceipt()
{
    const std::string path = DynCompat(kReceiptJournalFile);
    if (!FileExists(path))
        return std::nullopt;
    const std::optional<TJournal> journal = ReadJournal(path);
    if (!journal) {
        // The damaged journal is copied before it is removed, so the next start does not meet it
        // again and the bytes stay available for checking.
        const std::string copy = KeepDamagedCopy(path);
        EndReceiptJournal();
        return "The journal of a purchase order's receipt that the program was writing when it stopped, \"" + path +
               "\", cannot be read; a copy is kept as \"" + copy +
               "\". Check the stock and the pending purchase orders against the goods-received notes.";
    }
    // True from Settle means the order had left the pending orders, so nothing was put back.
    if (Settle(*journal))
        return "The program stopped while it was receiving " + PurchaseOrderName(journal->order) +
               ". The receipt was already complete: the goods are in stock, and the order is in the goods-received "
               "notes and the order history and no longer pending.";
    return "The program stopped while it was receiving " + PurchaseOrderName(journal->order) +
           ". The receipt has been undone: the stock, the goods-received notes, the order history and the stock "
           "purchases are as they were before it, and the order is still pending. Receive it again.";
}

TReceiptSettled SettleFailedReceipt(std::uint32_t order)
{
    const std::string path = DynCompat(kReceiptJournalFile);
    // The journal goes only once the order has left the pending orders.
    if (!FileExists(path))
        return TReceiptSettled::Completed;
    // A journal that does not read whole, or that names another order, raises and is left for the
    // next start.
    const std::optional<TJournal> journal = ReadJournal(path);
    if (!journal || journal->order != order)
        throw EInOutError("The receipt journal \"" + path + "\" cannot be read back");
    return Settle(*journal) ? TReceiptSettled::Completed : TReceiptSettled::Undone;
}

} // namespace zentova
