// The order window of the purchase orders screen: a new order, or the receiving of a pending one,
// edited in place on the order's document picture with form fields over its boxes and table.
#pragma once

#include "printing/order_document.h"
#include "stock/purchase_orders.h"
#include "stock/ui/form_grid.h"
#include "stock/ui/supplier_windows.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace zentova {

// The order's document as the window shows it: the picture without values or details, the texts
// of its line table (column by column, headings first), and the top of its "Order Date" box.
struct TOrderDrawing {
    QImage picture;
    TFormCells cells;
    int detailTop = 0;
};
// The previews and printing of an order's document.
using TOrderPreview = std::function<void(const transrec& order, TOrderKind kind, const std::string& caption)>;
using TOrderPrint = std::function<void(const transrec& order, TOrderKind kind)>;
// Draws `order`; with `itemNames` (a compound text) not empty, every line's item cell holds it.
using TDrawOrder =
    std::function<TOrderDrawing(const transrec& order, const std::string& itemNames, TOrderKind kind)>;

// What the screen is told when the window closes.
struct TOrderWindowCallbacks {
    // A new order was placed (and appended to the pending orders).
    std::function<void()> placed;
    // "Receive Order": the pending order, with the window's edits, is to be received.
    std::function<void()> received;
    // "Don't Receive" or the window's close button while receiving.
    std::function<void()> dropped;
};

class TOrderWindow : public TFrameSideWindow {
public:
    // A new order of the form's supplier.
    TOrderWindow(TPurchaseOrders& orders, TDrawOrder draw, TNewOrderForm form, TOrderWindowCallbacks callbacks);
    // Receiving pending order `index`: its edits go straight into the pending order.
    TOrderWindow(TPurchaseOrders& orders, TDrawOrder draw, std::size_t index, TOrderWindowCallbacks callbacks);
    ~TOrderWindow() override;

    bool Receiving() const { return m_index.has_value(); }
    const TNewOrderForm& Form() const { return m_form; }
    // The field grid (rebuilt when lines are added or removed) and the detail and total fields.
    tacutor& Grid() const { return *m_grid; }
    TFormEdit* DetailField(TPurchaseDetail detail) const;
    TFormEdit* TotalField(int row) const { return m_totals.at(static_cast<std::size_t>(row)); }

    // "New": one more empty line.
    void NewLine();
    // "Remove" of line `line`: done on the next tick, the window disabled until then.
    void RemoveLine(std::size_t line);
    // "Place Order": the checks, then the order is placed and the window closes.
    void PlaceOrder();
    void ReceiveOrder();

    // The order the picture shows: the new order as it would be numbered, or the pending order.
    transrec ShownOrder();
    // Redraws the picture and, with `rebuild`, makes the field grid anew.
    void RefreshNPO(bool rebuild);
    // Takes over a change made in a field of the grid.
    void HandleNPOBoxChange(QObject* sender);
    // Shows (while the pointer is over "Receive Order") or hides the changed values in red.
    void ShowDiscrepancies(bool show);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fills the window when it opens.
    void LoadNPO();
    // The grid's cell callback (row from 1): the item column is editable only for a new order,
    // the order units and the price always; the item field gets the line's chosen item.
    TFormCellSetup NPOCEVP(int column, int row);
    void AddDetailFields();
    void AddTotalFields();
    void PlaceLineCommands();
    // Measure units and total of a line, as its two computed fields show them.
    void ShowLineFigures(std::size_t line);
    TOrderLineTexts LineTexts(std::size_t line) const;
    void ShowTotals();
    double Subtotal() const;
    const transrec& PendingOrder() const;

    TPurchaseOrders& m_orders;
    TDrawOrder m_draw;
    TNewOrderForm m_form;
    std::optional<std::size_t> m_index;
    TOrderWindowCallbacks m_callbacks;
    // The supplier's items, as the item choices list them.
    std::vector<std::size_t> m_items;
    QLabel* m_picture = nullptr;
    int m_detailTop = 0;
    std::unique_ptr<tacutor> m_grid;
    std::vector<TFormEdit*> m_details;
    std::vector<TFormEdit*> m_totals;
    QPushButton* m_newLine = nullptr;
    std::vector<QPushButton*> m_removes;
    QPushButton* m_commit = nullptr;
    // Set once the window's outcome was told, so that closing does not tell it again.
    bool m_done = false;
};

} // namespace zentova
