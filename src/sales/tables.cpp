// Tables, counters and the transaction of the current order.
#include "sales/tables.h"

#include "sales/vat_rules.h"

#include <algorithm>

namespace zentova {

// A free table is Normal for every user. With owner 3, user 3 sees Blue and user 5 sees Grey.
TTableColour TableColour(std::int16_t owner, std::int16_t user)
{
    if (owner == kNoOwner)
        return TTableColour::Normal;
    return owner == user ? TTableColour::Blue : TTableColour::Grey;
}

// Every order is replaced by a free one, and the current index goes back to 0.
void TTables::InitOrds(std::size_t numberOfTables)
{
    m_sales.EditTableOrders().assign(numberOfTables, ordlisttype{});
    m_current = 0;
}

// The current index is left as it is.
void TTables::DeInitTables()
{
    for (auto& order : m_sales.EditTableOrders())
        order.Clear();
}

bool TTables::AnyOwned() const
{
    const auto& orders = m_sales.TableOrders();
    return std::any_of(orders.begin(), orders.end(), [](const ordlisttype& order) { return !order.IsFree(); });
}

std::vector<TTableColour> TTables::LoadTables(std::int16_t user) const
{
    std::vector<TTableColour> colours;
    for (const auto& order : m_sales.TableOrders())
        colours.push_back(TableColour(order.owner, user));
    return colours;
}

// Order and EditOrder use at(), so an index past the last table throws. A user may reopen a table
// they already own.
bool TTables::OpenTable(std::size_t index, std::int16_t user)
{
    if (TableColour(Order(index).owner, user) == TTableColour::Grey)
        return false;
    m_current = index;
    EditOrder(index).owner = user;
    return true;
}

// An order without lines that is not waiting for payment frees its table and loses its number. An
// order that already has a number keeps it. Otherwise the counter goes up through ChangeOmax, so
// the other terminals learn of it, and the number is packed with the field's low byte, which is 0
// here. For example, a counter of 41 becomes 42 and the field becomes 42 << 8 = 10752.
void TTables::NumberOrFreeTable(std::size_t index)
{
    ordlisttype& order = EditOrder(index);
    if (order.lines.empty() && !order.payPending) {
        order.owner = kNoOwner;
        order.orderNumber = 0;
        return;
    }
    if (order.orderNumber != 0)
        return;
    ChangeOmax(m_orderCounter + 1);
    order.orderNumber = PackOrderNumber(m_orderCounter, static_cast<std::uint8_t>(order.orderNumber));
}

// When no table is owned, it returns true without asking. A refusal changes nothing.
bool TTables::ConfirmOrderClose(TTerminalRole role, const std::function<bool()>& closeAll)
{
    if (role == TTerminalRole::Client || !AnyOwned())
        return true;
    if (!closeAll())
        return false;
    InitOrds();
    return true;
}

// The hook receives the old and the new value; when no hook is set, the change is silent.
void TTables::ChangeTmax(std::uint32_t value)
{
    const std::uint32_t old = m_transactionCounter;
    m_transactionCounter = value;
    if (m_transactionHook)
        m_transactionHook(old, value);
}

void TTables::ChangeOmax(std::uint32_t value)
{
    const std::uint32_t old = m_orderCounter;
    m_orderCounter = value;
    if (m_orderHook)
        m_orderHook(old, value);
}

void TTables::SetCounterHooks(TCounterHook transactionCounter, TCounterHook orderCounter)
{
    m_transactionHook = std::move(transactionCounter);
    m_orderHook = std::move(orderCounter);
}

std::unique_ptr<transrec> TTables::NewTrans(const TSettingsRecord& settings, TDateTime now) const
{
    auto record = std::make_unique<transrec>();
    record->dateTime = now;
    record->menuVersion = m_sales.currentVersion;
    record->vatName = settings.vatDisplayName;
    record->rounding = static_cast<std::uint8_t>(settings.rounding);
    record->alwaysRoundDown = settings.alwaysRoundDown;
    record->registeredForVat = settings.registeredForVat;
    return record;
}

std::unique_ptr<transrec> TTables::CurrentTrans(const TSettingsRecord& settings, const TOrderTransInput& input) const
{
    return OrderTrans(settings, m_current, input);
}

// The transaction number is set only while a payment is in progress; otherwise it keeps the
// record's default.
std::unique_ptr<transrec> TTables::OrderTrans(const TSettingsRecord& settings, std::size_t index,
                                              const TOrderTransInput& input) const
{
    auto record = NewTrans(settings, input.now);
    if (input.paymentInProgress)
        record->number = m_transactionCounter;
    record->table = static_cast<std::uint8_t>(index);
    record->order = Order(index);
    // The order's number field carries the VAT rules in a transaction.
    record->SetVatRules(CurrentVATRules(VatSettingsOf(settings)));
    record->user = input.userName;
    record->gratuity = input.gratuity;
    record->tendered = input.tendered;
    record->paymentType = input.paymentType;
    record->receiptHeader = settings.receiptHeader;
    // An exact-amount part payment carries its own rounding, and rounding down is switched off.
    if (input.rounding) {
        record->rounding = static_cast<std::uint8_t>(*input.rounding);
        record->alwaysRoundDown = false;
    }
    return record;
}

// The seconds and milliseconds are cleared before the time is stored.
std::unique_ptr<transrec> TTables::CurrentTrans(const TSettingsRecord& settings, const TPreviewTransInput& input) const
{
    auto parts = DecodeDateTime(input.now);
    parts.second = 0;
    parts.millisecond = 0;
    auto record = NewTrans(settings, EncodeDateTime(parts));
    record->number = m_transactionCounter;
    record->table = 0;
    // With no tables, the record keeps its default order.
    if (Count() > 0)
        record->order = Order(0);
    if (m_sales.CategoryCount() > 0 && !m_sales.Category(0).items.empty())
        record->order.lines = {tordlistitem{0, 0, 0, {}}};
    record->SetVatRules(CurrentVATRules(VatSettingsOf(settings)));
    record->user = input.firstUserName.value_or("No Users");
    record->paymentType = input.firstPaymentType;
    record->receiptHeader = input.receiptHeader;
    return record;
}

} // namespace zentova
