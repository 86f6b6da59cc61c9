// The sale screen (order entry): the menu buttons, the order list as the live receipt, "Remove
// Item", "Confirm Changes", "Discard Changes", the clock and the five-minute sales timer, and
// its enter and leave steps (snapshot and new-lines marker, kitchen tickets for the change, the
// table numbered or freed). Discount and payment plug in through TSaleScreenHooks.
#pragma once

#include "common/date_time.h"
#include "common/screen.h"
#include "printing/kitchen_tickets.h"
#include "printing/receipt_cells.h"
#include "sales/ui/sales_road_parts.h"
#include "sales/order_list_scroll.h"
#include "sales/table_moves.h"
#include "sales/tables.h"
#include "stock/stock_dispatch.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace zentova {

class TAdvancedFunctions;
class TMenuVersions;
class TReceiptRenderer;
class TSaleMenuButtons;
class TSaleOrderList;
class TSalesAbortThread;
class TSettings;
class TShellWindows;
class TStockTable;
class TUsers;
struct TReceiptLayout;

inline constexpr int kSaleScreenWidth = 800;
inline constexpr int kSaleScreenHeight = 600;

// The business objects the screen works on besides those of every sales screen.
struct TSaleScreenParts : TSalesRoadParts {
    TSettings* settings = nullptr;
    tsmen* sales = nullptr;
    TMenuVersions* menuVersions = nullptr;
    TCategoryPrinters* categoryPrinters = nullptr;
    TStockTable* stock = nullptr;
    // The renderer of the receipt font in use.
    std::function<const TReceiptRenderer&()> renderer;
    // Where kitchen tickets go: the printer (none prints nothing) and the printer options.
    std::function<TDocumentPrinter*()> printer;
    std::function<TPrinterOptionData(std::size_t optionIndex)> printerOptions;
    // Where a printer role's tickets go, and the kitchen display that shows the displayed ones
    // (this terminal's own, so none on a client: every ticket there prints); false when the
    // tickets could not be kept there, so that they print.
    std::function<TKitchenOutput(const std::string& role)> kitchenOutput;
    // The displayed roles' tickets of a leave, with the order as it was entered and as it is left.
    std::function<bool(const std::vector<TKitchenTicket>& tickets, const transrec& oldOrder, const transrec& newOrder)>
        kitchenDisplay;
    // The network time.
    std::function<TDateTime()> now;
    // The orderly exit of the program (a key of the order screen asks for it).
    std::function<void()> closeProgram;
    // The manager prompt before the advanced functions: true when granted.
    std::function<bool()> managerPrompt;
    // The "Open Drawer" advanced function, once the manager has been asked.
    std::function<void()> openDrawer;
};

// What other parts of the program add to the screen; each is optional.
struct TSaleScreenHooks {
    // The "Discount", "Cash Up\r\nLater" and "Cash Up\r\nNow" buttons.
    std::function<void()> discount;
    std::function<void()> cashUpLater;
    std::function<void()> cashUpNow;
    // Entering with an order that waits for payment: the payment run of a cash-up later, which
    // must call `continuation` when it is over (whether paid or not). Without it the
    // continuation runs at once.
    std::function<void(const std::function<void()>& continuation)> payPendingRun;
    // The payment fields and type while a payment runs (the order list shows them).
    std::function<TOrderTransInput(TOrderTransInput plain)> orderTransInput;
    // Leaving: a client terminal reports its state and the order of the table to the server.
    std::function<void(std::size_t table)> reportOrder;
    // The abandon time-out meets a running payment that holds the shared files for every
    // terminal (a network client's): this cancels the payment's open prompt, one a call, and
    // answers whether the payment still runs. Without it the time-out waits for a payment,
    // whose customer may still be answering.
    std::function<bool()> abandonPayment;
    // "Split Bill" with the confirmed units chosen, and "Split Evenly" into that many shares.
    std::function<void(std::vector<std::size_t> units)> payChosen;
    std::function<void(std::size_t shares)> payShares;
};

class TSaleScreen : public TScreen {
public:
    explicit TSaleScreen(TSaleScreenParts parts);
    ~TSaleScreen() override;

    TSaleScreenHooks& Hooks() { return m_hooks; }
    QWidget* Panel() const { return m_panel; }
    TSaleMenuButtons& Buttons() const { return *m_buttons; }
    TSaleOrderList* OrderList() const { return m_orderList; }
    // The lines the user reversed with the advanced functions; their stock comes back at the
    // next committing order check.
    TReversedItems& ReversedItems() { return m_reversed; }
    TAdvancedFunctions& AdvancedFunctions() const { return *m_advancedFunctions; }
    // The other tables this visit moved items to or merged, until a payment or the leave.
    const TTableChanges& TableChanges() const { return m_tableChanges; }
    // A part of the bill was paid: `rest` is the table's order now, confirmed as it stands, and the
    // visit's moves are final.
    void PartPaid(const TOrderLines& rest);
    // Whether the order holds lines or reversals not yet confirmed.
    bool HasUnconfirmedChanges() const;

    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;
    bool KeyDown(int key, std::uint32_t nativeKey) override;

    // Redraws the order list, scrolled to its end when asked; the total becomes OrderTotal.
    void RefreshList(TScrollToEnd scroll);
    double OrderTotal() const { return m_orderTotal; }
    // What the last drawing of the order list holds.
    const TReceiptLayout& ListLayout() const { return *m_listLayout; }
    const TOrderListScroll& Scroll() const { return m_scroll; }
    // A payment saved the transaction: leaving clears the order and frees the table.
    void SetSaleSaved() { m_saleSaved = true; }
    // The menu and the order buttons, off while a sales alert covers the order.
    void SetSalesMenuEnabled(bool enabled);
    // After a failed stock check: the menu stays off while the check's sales alert covers the
    // order (the alert turns it on again), and is given back at once when the check told the
    // user otherwise (a message box that has been closed).
    void HoldSalesMenuForAlert();
    // The area the sales alerts cover.
    QWidget* MessageArea() const;

    // The order list's line table as text cells (the handheld pages show it as a table).
    TGetReceiptHandler ListCells() const;
    // Selects a row of the order list, as a touch on it does; rows beyond the list are ignored.
    void SelectListRow(std::size_t row);

    void ItemTouched(int category, int item);
    void RemoveItem();
    void ConfirmChanges();
    void DiscardChanges();

private:
    QPushButton* AddButton(const char* name, const QString& caption, QRect place);
    void BuildSidePanel();
    ordlisttype& Order() const;
    std::unique_ptr<transrec> CurrentTrans() const;
    // What the confirmed units chosen would cost paid alone ("Split Bill").
    double ChosenCost(const std::vector<std::size_t>& units) const;
    void ContinueEntering();
    void OrderListPressed(QPoint position);
    void OrderListReleased();
    void SalesTimeout();
    void StopAbortThread();
    void PrintKitchenTickets();
    void TableChanged(std::size_t table);
    // The open table as the other terminals may know it: its confirmed lines.
    void ReportConfirmedOrder();
    std::optional<int> AskNumber(const std::string& title);

    TSaleScreenParts m_parts;
    TSaleScreenHooks m_hooks;
    QWidget* m_panel;
    QWidget* m_menuArea;
    TSaleOrderList* m_orderList = nullptr;
    QLabel* m_clock = nullptr;
    QPushButton* m_discount = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_advanced = nullptr;
    QPushButton* m_cashLater = nullptr;
    QPushButton* m_cashNow = nullptr;
    QPushButton* m_discard = nullptr;
    QPushButton* m_confirm = nullptr;
    TSaleMenuButtons* m_buttons;
    std::unique_ptr<TReceiptLayout> m_listLayout;
    TOrderListScroll m_scroll;
    TReversedItems m_reversed;
    TTableChanges m_tableChanges;
    std::unique_ptr<TAdvancedFunctions> m_advancedFunctions;
    double m_orderTotal = 0;
    bool m_saleSaved = false;
    QTimer m_salesTimer;
    TSalesAbortThread* m_abort = nullptr;
};

} // namespace zentova
