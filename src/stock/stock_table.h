// The live stock table: the inventory items, first-in-first-out debit and credit, the inventory
// list and its selected item, the stock file and the stock messages. Orders, receiving and the
// editor commit act on it from stock_dispatch.h and stock_receiving.h.
#pragma once

#include "common/date_time.h"
#include "sales/order_line.h"
#include "stock/inventory_list.h"
#include "stock/stock_record.h"
#include "store/record_io.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zentova {

class TStockSnapshot;

// Sends one message to the other end of a terminal connection.
using TStockConnection = std::function<void(const std::string& message)>;

// What the stock needs from the rest of the program. The shell connects them at start-up; an
// empty one means: negative stock off, not a network client, nothing sent, nothing shown, no
// menus.
struct TStockHooks {
    // The setting "Allow Negative Stock Generation".
    std::function<bool()> allowNegativeStock;
    std::function<bool()> isNetworkClient;
    // The client's connection to the server, for stock updates.
    TStockConnection sendToServer;
    // The materials list of the sales item (category, item) of the loaded menus; null when the
    // menus have no such item.
    std::function<const TStringList*(std::uint8_t category, std::uint8_t item)> salesItemMaterials;
    // The sales alert over the order area (two seconds).
    std::function<void(const std::string& text)> salesAlert;
    // A message box with a caption.
    std::function<void(const std::string& text, const std::string& caption)> messageBox;
    // The alert window with a title.
    std::function<void(const std::string& text, const std::string& title)> alertUser;
};

enum class TSendUpdate { No, Yes };
// Where a credit goes: the last batch, or the batch chosen by index or else by unit price.
enum class TCreditTarget { Chosen, LastBatch };
// How snapshots are taken: a copy of the whole table, or (the same result, cheaper) of only the
// items changed while the snapshot is open.
enum class TSnapshotMode { TouchedItems, WholeTable };

// A batch index that chooses no batch.
inline constexpr std::int16_t kNoBatch = -1;

// One item's batches before and after a change made on this terminal.
struct TStockChange {
    std::size_t index = 0;
    stockprrecarray before;
    stockprrecarray after;
};

// The same batches holding the same quantities.
bool SameQuantities(const stockprrecarray& a, const stockprrecarray& b);
// The items whose batch quantities differ between two states of the same table, in table order.
std::vector<TStockChange> StockChanges(const stockarray& before, const stockarray& after);

class TStockTable {
public:
    TStockTable();
    explicit TStockTable(TStockHooks hooks);
    ~TStockTable();
    TStockTable(const TStockTable&) = delete;
    TStockTable& operator=(const TStockTable&) = delete;

    void SetHooks(TStockHooks hooks);
    const TStockHooks& Hooks() const { return m_hooks; }

    const stockarray& Items() const { return m_items; }
    // Direct access for the screens that edit batches by hand and for the summary replay. Changes
    // made here bypass open snapshots, so none may be open meanwhile.
    stockarray& MutableItems()
    {
        m_nameIndexStale = true;
        return m_items;
    }
    std::size_t Count() const { return m_items.size(); }
    const stockrec& Item(std::size_t index) const { return m_items.at(index); }

    // The first item, in table order, listed or not, whose name equals the lookup name of `name`
    // ignoring case (StockLookupName: "Flour - 2.5kg" finds Flour). Names are unique, so an index
    // of lower-case names answers; a name it does not know is looked for item by item.
    std::optional<std::size_t> FindStock(const std::string& name) const;

    // Takes `quantity` out of the item's batches, oldest first, and leaves in `amounts` (one per
    // batch) what each gave. Batches at zero or below are passed over; only a last batch that
    // held stock may go below zero, and only with negative stock allowed. Returns true when all
    // of it was taken; otherwise nothing changes (`amounts` then tells what could have been
    // taken). A name that matches no item is out of stock. A client sends a stock update when
    // `send` says so.
    bool DebitStock(const std::string& name, detarray& amounts, TSendUpdate send, double quantity);

    // Puts `quantity` back: into the first batch below zero first (what it leaves above zero goes
    // on), then into the last batch, the batch at `batchIndex` (when not kNoBatch), or the first
    // batch at the same price as `unitPrice` (SamePrice). A missing target batch is opened at
    // BatchPrice(`unitPrice`); an index beyond the batches means the last batch. An unlisted item that holds
    // stock afterwards is listed again; `received` above zero re-dates the target batch. A name
    // that matches no item is ignored.
    void CreditStock(const std::string& name, TCreditTarget toLast, double unitPrice, double quantity,
                     TSendUpdate send, std::int16_t batchIndex, TDateTime received);
    // The same for the item at `index` of the table, for a caller that looked it up once for
    // many credits.
    void CreditStockAt(std::size_t index, TCreditTarget toLast, double unitPrice, double quantity, TSendUpdate send,
                       std::int16_t batchIndex, TDateTime received);

    // Takes back on the server what `changes` (oldest first) told it: a client whose own changes
    // are dropped unsaved sends, newest first, the update from each change's after to its before.
    void SendUndoToServer(const std::vector<TStockChange>& changes) const;

    // Empties the table and the inventory list, then reads the file of `code` (missing: the
    // table stays empty). The caller calls RefreshStock afterwards.
    void LoadStock(const std::string& code);
    // Rewrites the file of `code` from the table; does nothing on a network client.
    void SaveStock(const std::string& code) const;
    // Whether this terminal writes the stock file: not a network client, whose server does.
    bool KeepsStockFile() const { return !IsNetworkClient(); }

    // Rebuilds the inventory list from the table. The selected item stays selected while it is
    // listed.
    void RefreshStock();
    TInventoryList& InventoryList() { return m_list; }
    const TInventoryList& InventoryList() const { return m_list; }
    // True when the inventory list holds an item; otherwise tells the user under `title`.
    bool CheckInventoryInit(const std::string& title) const;

    // The item selected in the inventory lists, by table index.
    std::optional<std::size_t> SelectedItem() const { return m_selected; }
    // Selects a listed item; anything else clears the selection.
    void SelectItem(std::optional<std::size_t> index);
    // Selects the listed item named `name` ignoring case, or clears the selection.
    void SelectListedItem(const std::string& name);

    // Appends a listed item without batches and rebuilds the inventory list; returns its index.
    std::size_t AppendItem(const std::string& name);
    // Appends a batch to an item; returns its index.
    std::size_t AppendBatch(std::size_t index, const stockprrec& batch);
    void SetUnitIndex(std::size_t index, std::uint8_t unitIndex);

    // The stock messages: a stock update (the change of each batch's quantity since `previous`)
    // and a stock line (the quantities themselves) for the item at `index`.
    void SendStockUpdateThrough(const TStockConnection& connection, const stockprrecarray& previous,
                                std::uint16_t index) const;
    void SendStockLineThrough(const TStockConnection& connection, std::uint16_t index) const;
    // Apply a received message to the item it names: its batch list takes the message's count
    // and each batch keeps its own price and date. A message that does not read as its kind,
    // names an item beyond the table or lists more batches than the item holds is refused and
    // logged; false then, and nothing changes.
    bool ReadStockUpdate(const std::string& message);
    bool ReadStockLine(const std::string& message);

    void SetSnapshotMode(TSnapshotMode mode) { m_snapshotMode = mode; }
    TSnapshotMode SnapshotMode() const { return m_snapshotMode; }

private:
    friend class TStockSnapshot;

    // Every change to an item goes through here first, so that open snapshots can keep it.
    stockrec& Touch(std::size_t index);
    bool AllowNegativeStock() const;
    bool IsNetworkClient() const;
    void SendUpdateToServer(TSendUpdate send, std::size_t index, const stockprrecarray& previous) const;
    bool ApplyStockMessage(const std::string& message, std::uint8_t kind);
    void RebuildNameIndex() const;

    TStockHooks m_hooks;
    stockarray m_items;
    TInventoryList m_list;
    std::optional<std::size_t> m_selected;
    TSnapshotMode m_snapshotMode = TSnapshotMode::TouchedItems;
    // Open snapshots, oldest first.
    std::vector<TStockSnapshot*> m_snapshots;
    // Case-blind hashing and equality of names, so that a lookup needs no lower-case copy.
    struct TNameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct TNameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return SameStockName(a, b); }
    };
    // Name (ignoring case) to the first item of that name. Every answer is checked against the
    // item, so an entry made stale by a restored snapshot or a direct change only costs a scan.
    mutable std::unordered_map<std::string, std::size_t, TNameHash, TNameEqual> m_nameIndex;
    mutable bool m_nameIndexStale = true;
};

} // namespace zentova
