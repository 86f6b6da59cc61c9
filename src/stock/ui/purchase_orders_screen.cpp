// The purchase orders screen.
#include "stock/ui/purchase_orders_screen.h"

#include "common/field_list.h"
#include "common/number_text.h"
#include "common/ui/alert_window.h"
#include "common/ui/click_area.h"
#include "common/ui/field_dialog.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"
#include "stock/suppliers.h"
#include "stock/ui/order_window.h"
#include "store/ui/manager_access.h"

#include <QLocale>
#include <QHeaderView>
#include <QPushButton>
#include <QTime>
#include <QTreeWidget>

namespace zentova {

namespace {

// Only the hour, minute and second of the decoded value are used, since the date goes in its own
// column; the short locale format may leave out the seconds.
QString ShownTime(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    return QLocale::system().toString(QTime(parts.hour, parts.minute, parts.second), QLocale::ShortFormat);
}

// The shown ID is one more than the stored order number, so number 0 appears as "1"; the addition
// is done in 64 bits.
std::string OrderId(const transrec& order) { return std::to_string(static_cast<std::uint64_t>(order.number) + 1); }

} // namespace

// m_orders is built from m_parts.orders, which works only because m_parts is declared before
// m_orders and so already holds the moved-in parts.
TPurchaseOrdersPanel::TPurchaseOrdersPanel(TPurchaseOrdersScreenParts parts, QWidget* parent)
    : TEditPanel(parent), m_parts(std::move(parts)), m_orders(m_parts.orders)
{
    setObjectName("omnpanel");
    resize(710, 420);

    AddLabel(this, "omnlistlab", "Pending purchase orders:", {20, 16, 400, 22});
    m_list = new QTreeWidget(this);
    m_list->setObjectName("omnlistbox");
    m_list->setAccessibleName("Pending Purchase Orders");
    m_list->setGeometry(20, 44, 400, 358);
    m_list->setHeaderLabels({"Date", "Time", "Supplier", "ID"});
    m_list->setRootIsDecorated(false);
    m_list->setColumnWidth(0, 90);
    m_list->setColumnWidth(1, 70);
    m_list->setColumnWidth(2, 160);
    m_list->setColumnWidth(3, 60);
    m_list->header()->setMinimumSectionSize(40);
    // Double-clicking a row does the same as the Preview button.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { PreviewClicked(); });

    auto* add = AddButton(this, "omnnewbtn", "New", {440, 44, 180, 32});
    connect(add, &QPushButton::clicked, this, [this] { NewClicked(); });
    // These five commands all need a selected order, so each button is kept in m_orderCommands and
    // RefreshOmn enables them only while the list has rows; "New" stays outside the set because it
    // needs no selection.
    const std::vector<std::tuple<const char*, const char*, void (TPurchaseOrdersPanel::*)()>> commands{
        {"omnrecbtn", "Receive Order", &TPurchaseOrdersPanel::ReceiveClicked},
        {"omnprevbtn", "Preview", &TPurchaseOrdersPanel::PreviewClicked},
        {"omnprintbtn", "Print", &TPurchaseOrdersPanel::PrintClicked},
        {"omncontactbtn", "Contact Supplier", &TPurchaseOrdersPanel::ContactClicked},
        {"omndelbtn", "Delete", &TPurchaseOrdersPanel::DeleteClicked},
    };
    int top = 84;
    for (const auto& [name, caption, handler] : commands) {
        QPushButton* button = AddButton(this, name, caption, {440, top, 180, 32});
        // The member-function pointer is captured by value, so each button calls its own handler
        // on this panel.
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        m_orderCommands.push_back(button);
        top += 40;
    }

    // Links to the supplier setup screens; both target codes are in the list that Leave passes to
    // DiscardEdits.
    const std::vector<std::pair<std::pair<const char*, const char*>, TScreenCode>> links{
        {{"omnsupxpt", "Setup Suppliers Master File"}, TScreenCode::Sup},
        {{"omnsdtxpt", "Setup Order Gen. Master File"}, TScreenCode::SDT},
    };
    top = 290;
    for (const auto& [link, target] : links) {
        TClickArea* area = AddLink(this, link.first, link.second, {440, top, 250, 22});
        connect(area, &TClickArea::clicked, this, [this, target] {
            ShellWindows().Defocus();
            m_parts.supplier.flow->ChangeScreen(target);
        });
        top += 26;
    }
    AddSaveAreas("omn", {440, 370});
    // This fills the list from m_orders before Enter has called Begin; Enter refills it after
    // loading.
    RefreshOmn();
}

// m_window is a QPointer, so it is null once the order window has been destroyed, and only a
// window that still exists is deleted here.
TPurchaseOrdersPanel::~TPurchaseOrdersPanel()
{
    if (m_window)
        delete m_window.data();
}

void TPurchaseOrdersPanel::Enter()
{
    SetChanged(false);
    m_orders.Begin();
    RefreshOmn();
}

// The order window is closed before End writes or restores the files, so it cannot change m_orders
// afterwards; `restore` comes from TPurchaseOrdersScreen::Leave.
void TPurchaseOrdersPanel::Leave(bool restore)
{
    if (m_window)
        m_window->close();
    m_orders.End(restore);
    SetChanged(false);
    RefreshOmn();
}

// Rows are rebuilt in the order of Pending(), so row i shows Pending()[i]. A `select` past the end
// falls back to row 0: with 3 rows, select 5 picks the first row. With no rows, nothing is
// selected and the order commands are disabled.
void TPurchaseOrdersPanel::RefreshOmn(std::optional<std::size_t> select)
{
    m_list->clear();
    for (const transrec& order : m_orders.Pending()) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, ToQString(ShortDateText(order.dateTime)));
        row->setText(1, ShownTime(order.dateTime));
        row->setText(2, ToQString(order.receiptHeader));
        row->setText(3, ToQString(OrderId(order)));
    }
    const int rows = m_list->topLevelItemCount();
    if (select && static_cast<int>(*select) < rows)
        m_list->setCurrentItem(m_list->topLevelItem(static_cast<int>(*select)));
    else if (rows > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    for (QPushButton* command : m_orderCommands)
        command->setEnabled(rows > 0);
}

// The current row is returned only while it is also a valid index into Pending(). With no current
// item, indexOfTopLevelItem gives -1, which yields nothing.
std::optional<std::size_t> TPurchaseOrdersPanel::Selected() const
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || static_cast<std::size_t>(row) >= m_orders.Pending().size())
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

// The supplier list is checked first, and any refusal is shown. A form then asks for a supplier,
// and its check runs SelectSupplierCheck on the chosen index. On Proceed, an order window opens on
// a new form for that supplier, dated today.
void TPurchaseOrdersPanel::NewClicked()
{
    constexpr const char* title = "Cannot Create Purchase Order";
    const std::vector<std::string> suppliers = CreateSUList(*m_parts.supplier.supermen);
    if (const auto refusal = CheckSuppliersInit(suppliers, title)) {
        alertuser(refusal->text, refusal->title);
        return;
    }
    TFieldList fields{ChoiceField("Supplier", suppliers), {"Proceed", {}}, {"Cancel", {}}};
    // An empty choice counts as -1; otherwise the field's text is the chosen supplier's index.
    const auto choiceOf = [](const TFieldList& values) {
        return values[0].text.empty() ? -1 : static_cast<int>(StrToInteger(values[0].text));
    };
    const auto check = [&](const TFieldList& values) {
        return ShowFormCheck(
            SelectSupplierCheck(*m_parts.supplier.stock, *m_parts.supplier.supermen, choiceOf(values)));
    };
    if (!tinputform("Choose Supplier", check, fields))
        return;
    // suppliers.at throws rather than reading past the end if the chosen index is out of range.
    const std::string supplier = suppliers.at(static_cast<std::size_t>(choiceOf(fields)));
    // The file is made current before the window can append to it.
    m_orders.WritePending();
    TOrderWindowCallbacks callbacks;
    // Only the placed outcome is wired, because a new order has no receive or drop outcome.
    callbacks.placed = [this] { OrderPlaced(); };
    OpenWindow(new TOrderWindow(m_orders, m_parts.draw, NewOrderForm(supplier, Date()), std::move(callbacks)));
}

void TPurchaseOrdersPanel::ReceiveClicked()
{
    const auto index = Selected();
    if (!index)
        return;
    // The order is copied before the window can change it, and the copy reaches ReceiveOrder
    // through the received callback. The index is captured by value because the list selection may
    // move while the window is open.
    const transrec asPlaced = m_orders.Pending()[*index];
    m_orders.WritePending();
    TOrderWindowCallbacks callbacks;
    callbacks.received = [this, index = *index, asPlaced] { OrderReceived(index, asPlaced); };
    callbacks.dropped = [this] { ReceivingDropped(); };
    OpenWindow(new TOrderWindow(m_orders, m_parts.draw, *index, std::move(callbacks)));
}

void TPurchaseOrdersPanel::OpenWindow(TOrderWindow* window)
{
    // m_window is what lets Leave close this window and the destructor delete it.
    m_window = window;
    window->Open();
}

void TPurchaseOrdersPanel::OrderPlaced()
{
    // The last row is selected after an order is placed: with 4 pending orders, row 3.
    const std::size_t count = m_orders.Pending().size();
    RefreshOmn(count > 0 ? std::optional<std::size_t>(count - 1) : std::nullopt);
    SetChanged(true);
}

void TPurchaseOrdersPanel::OrderReceived(std::size_t index, const transrec& asPlaced)
{
    // A receipt whose write failed was settled and told; the list shows where it stands.
    if (m_orders.ReceiveOrder(index, asPlaced))
        SetChanged(true);
    // The list is refilled whether or not the receipt was filed. The same row index is selected
    // again, and RefreshOmn falls back to row 0 if that index is now past the end.
    RefreshOmn(index);
}

void TPurchaseOrdersPanel::ReceivingDropped()
{
    // The selection is taken before the pending orders are read back, then reselected by index
    // afterwards.
    const auto selected = Selected();
    m_orders.ReloadPending();
    RefreshOmn(selected);
}

void TPurchaseOrdersPanel::DeleteClicked()
{
    const auto index = Selected();
    if (!index)
        return;
    m_orders.Delete(*index);
    SetChanged(true);
    // The same index stays selected unless it now lies past the end, in which case the previous
    // row is selected. Deleting row 2 of 3 leaves 2 rows and selects row 1. Deleting the only row
    // passes 0, and RefreshOmn selects nothing in an empty list.
    RefreshOmn(*index > 0 && *index >= m_orders.Pending().size() ? *index - 1 : *index);
}

void TPurchaseOrdersPanel::PreviewClicked()
{
    const auto index = Selected();
    // Preview and Print do nothing when the parts supplied no callback for them.
    if (!index || !m_parts.preview)
        return;
    const transrec& order = m_orders.Pending()[*index];
    m_parts.preview(order, TOrderKind::PurchaseOrder, "Preview for Order " + OrderId(order));
}

void TPurchaseOrdersPanel::PrintClicked()
{
    const auto index = Selected();
    if (index && m_parts.print)
        m_parts.print(m_orders.Pending()[*index], TOrderKind::PurchaseOrder);
}

void TPurchaseOrdersPanel::ContactClicked()
{
    const auto index = Selected();
    if (!index)
        return;
    const transrec& order = m_orders.Pending()[*index];
    // The supplier is found by the name kept in the order's receipt header, so an order whose
    // supplier has gone gets ContactSupplier's deleted-supplier message.
    ContactSupplier(m_parts.supplier, order.receiptHeader, OrderId(order));
}

// m_flow is bound from `parts` before `parts` is moved into the panel; this relies on m_flow being
// declared before m_panel. The panel stays hidden until Enter.
TPurchaseOrdersScreen::TPurchaseOrdersScreen(TPurchaseOrdersScreenParts parts, QWidget* owner)
    : TScreen(TScreenCode::Omn), m_flow(*parts.supplier.flow),
      m_panel(new TPurchaseOrdersPanel(std::move(parts), owner))
{
    m_panel->hide();
    ConnectEditPanel(m_flow, Code(), *m_panel);
}

bool TPurchaseOrdersScreen::Leave(TScreenCode target)
{
    // Moves to Sup, SDT and Void are passed to DiscardEdits as the exempt targets. Its answer
    // becomes the panel's restore flag, and leaving is never refused.
    const bool restore = m_flow.DiscardEdits(target, {TScreenCode::Sup, TScreenCode::SDT, TScreenCode::Void},
                                             m_flow.Changed(Code()), kPurchaseOrdersTitle);
    m_panel->Leave(restore);
    m_panel->hide();
    return true;
}

void TPurchaseOrdersScreen::Enter(TScreenCode)
{
    // The orders are loaded and listed before the shell shows the panel under its title.
    m_panel->Enter();
    ShellWindows().Interchange(m_panel, kPurchaseOrdersTitle);
}

} // namespace zentova
