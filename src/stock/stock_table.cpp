// The stock table's lookups, debit and credit arithmetic, file, list and messages.
#include "stock/stock_table.h"

#include "common/exception.h"
#include "common/text_utils.h"
#include "stock/stock_file.h"
#include "stock/stock_messages.h"
#include "stock/stock_snapshot.h"

#include <QtGlobal>

#include <algorithm>

namespace zentova {

namespace {

// A hole that a credit fills keeps at most this much below zero, and passes on at most this
// much above it.
constexpr double kMostBelowZero = -2147483648.0;
constexpr double kMostPassedOn = 2147483647.0;

} // namespace

TStockTable::TStockTable() = default;

TStockTable::TStockTable(TStockHooks hooks) : m_hooks(std::move(hooks)) {}

TStockTable::~TStockTable()
{
    // A snapshot that outlives its table must not reach back into it.
    for (auto* snapshot : m_snapshots)
        snapshot->m_open = false;
}

void TStockTable::SetHooks(TStockHooks hooks)
{
    m_hooks = std::move(hooks);
}

// Lower-casing each byte before mixing makes names that differ only in letter case hash alike,
// which the index's case-blind equality needs; otherwise equal names could land in different
// buckets and a lookup would miss.
std::size_t TStockTable::TNameHash::operator()(std::string_view name) const
{
    // FNV-1a over the lower-case bytes.
    std::size_t hash = 14695981039346656037ull;
    for (const char character : name) {
        hash ^= static_cast<unsigned char>(LowerCase(character));
        hash *= 1099511628211ull;
    }
    return hash;
}

// emplace never overwrites an entry, so when two items share a name the index keeps the earlier
// one, matching the first item in table order.
void TStockTable::RebuildNameIndex() const
{
    m_nameIndex.clear();
    for (std::size_t index = 0; index < m_items.size(); ++index)
        m_nameIndex.emplace(m_items[index].Name, index);
    m_nameIndexStale = false;
}

std::optional<std::size_t> TStockTable::FindStock(const std::string& name) const
{
    if (m_nameIndexStale)
        RebuildNameIndex();
    const std::string_view wanted = StockLookupView(name);
    const auto known = m_nameIndex.find(wanted);
    // The bound check covers entries that point past items a restored snapshot dropped. The name
    // check covers entries whose item was changed through MutableItems.
    if (known != m_nameIndex.end() && known->second < m_items.size() &&
        SameStockName(m_items[known->second].Name, wanted))
        return known->second;
    // The fallback scan also finds names the index never held, in table order.
    for (std::size_t index = 0; index < m_items.size(); ++index)
        if (SameStockName(m_items[index].Name, wanted)) {
            // insert_or_assign replaces a stale entry, so the next lookup of this name hits the
            // index directly.
            m_nameIndex.insert_or_assign(std::string(wanted), index);
            return index;
        }
    return std::nullopt;
}

// No bounds check: `index` must be below Count(). Each open snapshot keeps the item before the
// caller gets a reference it can change.
stockrec& TStockTable::Touch(std::size_t index)
{
    for (auto* snapshot : m_snapshots)
        snapshot->Keep(index);
    return m_items[index];
}

// An unset hook counts as false.
bool TStockTable::AllowNegativeStock() const
{
    return m_hooks.allowNegativeStock && m_hooks.allowNegativeStock();
}

bool TStockTable::IsNetworkClient() const
{
    return m_hooks.isNetworkClient && m_hooks.isNetworkClient();
}

void TStockTable::SendUpdateToServer(TSendUpdate send, std::size_t index, const stockprrecarray& previous) const
{
    // Indices at or beyond kMaxStockItems are not sent, since the message carries the index as 16
    // bits.
    if (send == TSendUpdate::Yes && IsNetworkClient() && m_hooks.sendToServer && index < kMaxStockItems)
        SendStockUpdateThrough(m_hooks.sendToServer, previous, static_cast<std::uint16_t>(index));
}

void TStockTable::SendUndoToServer(const std::vector<TStockChange>& changes) const
{
    if (!IsNetworkClient() || !m_hooks.sendToServer)
        return;
    // Newest first. Each message passes `before` as the current batches and `after` as the
    // previous ones, so the server receives the reverse of each change (see
    // SendStockUpdateThrough).
    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
        if (change->index < kMaxStockItems)
            m_hooks.sendToServer(
                StockUpdateMessage(static_cast<std::uint16_t>(change->index), change->before, change->after));
}

bool SameQuantities(const stockprrecarray& a, const stockprrecarray& b)
{
    // Comparing both ranges makes a different batch count unequal. Prices and dates are not
    // compared.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const stockprrec& x, const stockprrec& y) { return x.Quantity == y.Quantity; });
}

std::vector<TStockChange> StockChanges(const stockarray& before, const stockarray& after)
{
    std::vector<TStockChange> changes;
    // Only items present in both states are compared, so items appended or dropped between them
    // are not reported.
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        if (!SameQuantities(before[i].Batches, after[i].Batches))
            changes.push_back({i, before[i].Batches, after[i].Batches});
    return changes;
}

bool TStockTable::DebitStock(const std::string& name, detarray& amounts, TSendUpdate send, double quantity)
{
    const auto found = FindStock(name);
    if (!found) {
        amounts.clear();
        return false;
    }
    auto& batches = Touch(*found).Batches;
    // Taken after Touch, so open snapshots already hold the item. It serves both the rollback and
    // the update sent to the server.
    const stockprrecarray previous = batches;
    const bool negativeAllowed = AllowNegativeStock();
    double remainder = quantity;
    // With no batches the loop does nothing and `remainder` stays `quantity`. Any non-zero
    // quantity then fails, and `amounts` is left empty.
    amounts.assign(batches.size(), 0.0);
    for (std::size_t j = 0; j < batches.size(); ++j) {
        amounts[j] = remainder;
        double& held = batches[j].Quantity;
        // Batches at zero or below give nothing.
        if (IsPositiveQuantity(held)) {
            held -= remainder;
            if (!IsNegativeQuantity(held)) {
                remainder = 0;
            } else if (negativeAllowed && j + 1 == batches.size()) {
                // Only a last batch that held stock may go below zero.
                remainder = 0;
            } else {
                remainder = -held;
                held = 0;
            }
        }
        // Each amount is the remainder before this batch minus the remainder after it. Example:
        // batches 3, 0, 5 and a debit of 6 without negative stock give amounts 3, 0, 3 and leave
        // 0, 0, 2.
        amounts[j] -= remainder;
    }
    const bool served = IsZeroQuantity(remainder);
    if (!served)
        batches = previous;
    // A failed debit sends an update without changes.
    SendUpdateToServer(send, *found, previous);
    return served;
}

void TStockTable::CreditStock(const std::string& name, TCreditTarget toLast, double unitPrice, double quantity,
                              TSendUpdate send, std::int16_t batchIndex, TDateTime received)
{
    if (const auto found = FindStock(name))
        CreditStockAt(*found, toLast, unitPrice, quantity, send, batchIndex, received);
}

void TStockTable::CreditStockAt(std::size_t index, TCreditTarget toLast, double unitPrice, double quantity,
                                TSendUpdate send, std::int16_t batchIndex, TDateTime received)
{
    // An index beyond the table is ignored without touching any snapshot.
    if (index >= m_items.size())
        return;
    stockrec& item = Touch(index);
    auto& batches = item.Batches;
    // Only an update to the server needs the batches as they were.
    const bool sending = send == TSendUpdate::Yes && IsNetworkClient();
    const stockprrecarray previous = sending ? batches : stockprrecarray();

    // A batch below zero is filled first; only what it holds above zero goes on.
    double toPlace = quantity;
    // Example: a hole at -4 and a credit of 10 leave the hole at 0 and pass on 6. A credit of 3
    // leaves it at -1 and passes on 0.
    const auto hole = std::find_if(batches.begin(), batches.end(),
                                   [](const stockprrec& batch) { return IsNegativeQuantity(batch.Quantity); });
    if (hole != batches.end()) {
        const double held = hole->Quantity + quantity;
        toPlace = std::min(std::max(held, 0.0), kMostPassedOn);
        hole->Quantity = std::max(std::min(held, 0.0), kMostBelowZero);
    }

    std::size_t target = batches.size();
    // With Chosen and batch index 7 on three batches, the credit lands in batch 2. With no
    // batches, `target` stays 0, which equals the size, so a batch is opened.
    if (toLast == TCreditTarget::LastBatch || batchIndex >= 0) {
        // An index beyond the batches (a table that changed since the debit) lands in the last.
        if (!batches.empty())
            target = toLast == TCreditTarget::LastBatch
                         ? batches.size() - 1
                         : std::min(static_cast<std::size_t>(batchIndex), batches.size() - 1);
    } else {
        const auto priced = std::find_if(batches.begin(), batches.end(),
                                         [&](const stockprrec& batch) { return SamePrice(batch.UnitPrice, unitPrice); });
        // When no batch has the price, find_if returns end, so `target` equals the size and a new
        // batch is opened.
        target = static_cast<std::size_t>(priced - batches.begin());
    }
    if (target == batches.size())
        batches.push_back({0, BatchPrice(unitPrice), Now()});

    batches[target].Quantity += toPlace;
    // Relisting rebuilds the whole inventory list, which can also clear the selection.
    if (item.Listed == 0 && !IsZeroQuantity(TotalQuantity(item))) {
        item.Listed = 1;
        RefreshStock();
    }
    if (received > 0)
        batches[target].Received = received;
    if (sending)
        SendUpdateToServer(send, index, previous);
}

void TStockTable::LoadStock(const std::string& code)
{
    // The list and selection are cleared with the table so that neither points into the old items.
    // The name index is rebuilt on the next lookup.
    m_items.clear();
    m_list.Clear();
    m_selected.reset();
    m_nameIndexStale = true;
    ReadStockFile(code, m_items);
}

void TStockTable::SaveStock(const std::string& code) const
{
    // A client's table mirrors the server's; only the server writes the file.
    if (IsNetworkClient())
        return;
    WriteStockFile(code, m_items);
}

void TStockTable::RefreshStock()
{
    m_list.Rebuild(m_items);
    // A selection is kept only while its index is inside the table and its item's Listed is
    // exactly 1.
    if (m_selected && (*m_selected >= m_items.size() || m_items[*m_selected].Listed != 1))
        m_selected.reset();
}

bool TStockTable::CheckInventoryInit(const std::string& title) const
{
    if (m_list.Count() > 0)
        return true;
    if (m_hooks.alertUser)
        m_hooks.alertUser("There are no inventory items,\r\n please create one in the Inventory Master File.", title);
    return false;
}

void TStockTable::SelectItem(std::optional<std::size_t> index)
{
    if (index && *index < m_items.size() && m_items[*index].Listed == 1)
        m_selected = index;
    else
        m_selected.reset();
}

void TStockTable::SelectListedItem(const std::string& name)
{
    // Cleared first, so no match leaves nothing selected. The first listed match in table order
    // wins.
    m_selected.reset();
    for (std::size_t index = 0; index < m_items.size(); ++index)
        if (m_items[index].Listed == 1 && SameStockName(m_items[index].Name, name)) {
            m_selected = index;
            return;
        }
}

std::size_t TStockTable::AppendItem(const std::string& name)
{
    // Refused before anything changes, so the table and index stay as they were.
    if (m_items.size() >= kMaxStockItems)
        throw ERangeError("The stock table cannot hold another inventory item.");
    stockrec item;
    item.Name = SalesStockFilter(name);
    item.Listed = 1;
    // The index is updated directly instead of being marked stale. An existing entry with the same
    // name is kept, so lookups still find the earlier item.
    m_nameIndex.emplace(item.Name, m_items.size());
    m_items.push_back(std::move(item));
    RefreshStock();
    return m_items.size() - 1;
}

std::size_t TStockTable::AppendBatch(std::size_t index, const stockprrec& batch)
{
    auto& batches = Touch(index).Batches;
    batches.push_back(batch);
    return batches.size() - 1;
}

void TStockTable::SetUnitIndex(std::size_t index, std::uint8_t unitIndex)
{
    Touch(index).UnitIndex = unitIndex;
}

void TStockTable::SendStockUpdateThrough(const TStockConnection& connection, const stockprrecarray& previous,
                                         std::uint16_t index) const
{
    // at() throws for an index beyond the table.
    connection(StockUpdateMessage(index, m_items.at(index).Batches, previous));
}

void TStockTable::SendStockLineThrough(const TStockConnection& connection, std::uint16_t index) const
{
    connection(StockLineMessage(index, m_items.at(index).Batches));
}

bool TStockTable::ReadStockUpdate(const std::string& message)
{
    return ApplyStockMessage(message, kStockUpdateMessage);
}

bool TStockTable::ReadStockLine(const std::string& message)
{
    return ApplyStockMessage(message, kStockLineMessage);
}

bool TStockTable::ApplyStockMessage(const std::string& message, std::uint8_t kind)
{
    const auto decoded = DecodeStockMessage(message);
    if (!decoded || decoded->kind != kind) {
        qWarning("zentova: stock message of %zu bytes refused: not a stock message of kind %d", message.size(),
                 int(kind));
        return false;
    }
    if (decoded->index >= m_items.size()) {
        qWarning("zentova: stock message refused: item %d beyond the %zu items held", int(decoded->index),
                 m_items.size());
        return false;
    }
    // Every check runs before Touch, so a refused message leaves open snapshots untouched.
    if (decoded->batches.size() > m_items[decoded->index].Batches.size()) {
        // This terminal has no price or date of its own for the extra batches.
        qWarning("zentova: stock message refused: %zu batches for item %d, which holds %zu",
                 decoded->batches.size(), int(decoded->index), m_items[decoded->index].Batches.size());
        return false;
    }
    auto& batches = Touch(decoded->index).Batches;
    // After the check above this only keeps or shrinks the list, so trailing batches the message
    // omits are dropped.
    batches.resize(decoded->batches.size());
    for (std::size_t j = 0; j < batches.size(); ++j) {
        const double received = decoded->batches[j].Quantity;
        // An update adds each received value to the batch; a line replaces it. Example: batches 5,
        // 2, 1 and an update of -1, 0 give 4, 2.
        batches[j].Quantity = kind == kStockUpdateMessage ? batches[j].Quantity + received : received;
    }
    return true;
}

} // namespace zentova
