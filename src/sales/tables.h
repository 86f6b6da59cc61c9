// The tables of the terminal: their open orders (held in the sales state), which one is current,
// who may open which, and the transaction and order counters. The main window owns one; the
// table-selection screen only draws what table_layout.h and LoadTables give it.
#pragma once

#include "sales/sales_state.h"
#include "sales/transaction.h"
#include "store/settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

// The question asked before screens that need every table closed.
inline constexpr const char* kCloseTablesTitle = "All tables must be closed.";
inline constexpr const char* kCloseAllChoice = "Close All";
inline constexpr const char* kDontCloseChoice = "Don't Close";

// A table's colour on the table-selection screen.
enum class TTableColour { Normal, Blue, Grey };

// Blue when `user` has the table open, grey when another user has, normal when it is free.
TTableColour TableColour(std::int16_t owner, std::int16_t user);

// What the order shape of CurrentTrans takes from outside the tables and the settings.
struct TOrderTransInput {
    // The network time.
    TDateTime now = 0;
    std::string userName;
    std::string paymentType;
    // The payment screen's fields; kNotEntered when nothing was entered.
    double gratuity = kNotEntered;
    double tendered = kNotEntered;
    bool paymentInProgress = false;
    // A part of a bill is paid at its exact amount: the bill's rounding is not applied again.
    std::optional<TRounding> rounding;
};

// What the receipt preview's shape of CurrentTrans takes.
struct TPreviewTransInput {
    TDateTime now = 0;
    // The first user's name; none gives "No Users".
    std::optional<std::string> firstUserName;
    std::string firstPaymentType;
    // The two header lines of the receipt settings screen, joined.
    std::string receiptHeader;
};

class TTables {
public:
    // A counter change the other terminals must learn of.
    using TCounterHook = std::function<void(std::uint32_t oldValue, std::uint32_t newValue)>;

    // The orders live in `sales`, which must outlive the tables.
    explicit TTables(tsmen& sales) : m_sales(sales) {}

    // Discards every order and makes `numberOfTables` free ones (settings: 1 to 250).
    void InitOrds(std::size_t numberOfTables);
    // The same for the current number of tables.
    void InitOrds() { InitOrds(Count()); }
    // Empties every order and frees every table; the number of tables stays.
    void DeInitTables();

    std::size_t Count() const { return m_sales.TableOrders().size(); }
    const ordlisttype& Order(std::size_t index) const { return m_sales.TableOrders().at(index); }
    ordlisttype& EditOrder(std::size_t index) { return m_sales.EditTableOrders().at(index); }
    bool AnyOwned() const;

    std::size_t CurrentIndex() const { return m_current; }
    const ordlisttype& CurrentOrder() const { return Order(m_current); }
    ordlisttype& EditCurrentOrder() { return EditOrder(m_current); }

    // The colour of every table for `user`.
    std::vector<TTableColour> LoadTables(std::int16_t user) const;
    // `user` touches a table: unless another user has it open, it becomes the current order and
    // `user` its owner. Returns whether it was opened.
    bool OpenTable(std::size_t index, std::int16_t user);
    // When the sale screen leaves an order: an order with lines, or one waiting for payment, is
    // numbered if it has no number yet; any other order frees its table.
    void NumberOrFreeTable(std::size_t index);

    // Before a screen that needs every table closed (never on a client): while any table is
    // open, `closeAll` asks the question above; "Close All" discards every order. Returns
    // whether the screen may change.
    bool ConfirmOrderClose(TTerminalRole role, const std::function<bool()>& closeAll);

    // The last transaction number given out (the sales file's counter).
    std::uint32_t TransactionCounter() const { return m_transactionCounter; }
    // Sets it and tells the other terminals.
    void ChangeTmax(std::uint32_t value);
    // Sets it silently: read from a file, or received from another terminal.
    void SetTransactionCounter(std::uint32_t value) { m_transactionCounter = value; }
    // The last order number given out; never stored, so 0 at every start.
    std::uint32_t OrderCounter() const { return m_orderCounter; }
    void ChangeOmax(std::uint32_t value);
    void SetOrderCounter(std::uint32_t value) { m_orderCounter = value; }
    void SetCounterHooks(TCounterHook transactionCounter, TCounterHook orderCounter);

    // A transaction of the current order.
    std::unique_ptr<transrec> CurrentTrans(const TSettingsRecord& settings, const TOrderTransInput& input) const;
    // The same for the order of table `index`.
    std::unique_ptr<transrec> OrderTrans(const TSettingsRecord& settings, std::size_t index,
                                         const TOrderTransInput& input) const;
    // The transaction the receipt settings preview: the first table's order, reduced to the
    // first item of the menu when there is one, on a time without seconds.
    std::unique_ptr<transrec> CurrentTrans(const TSettingsRecord& settings, const TPreviewTransInput& input) const;

private:
    std::unique_ptr<transrec> NewTrans(const TSettingsRecord& settings, TDateTime now) const;

    tsmen& m_sales;
    std::size_t m_current = 0;
    std::uint32_t m_transactionCounter = 0;
    std::uint32_t m_orderCounter = 0;
    TCounterHook m_transactionHook;
    TCounterHook m_orderHook;
};

} // namespace zentova
