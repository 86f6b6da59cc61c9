// The inventory screens.
#include "stock/ui/inventory_screens.h"

#include "common/exception.h"
#include "common/field_list.h"
#include "common/number_text.h"
#include "common/ui/alert_window.h"
#include "common/ui/click_area.h"
#include "common/ui/field_dialog.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"
#include "stock/inventory_checks.h"
#include "stock/purchase_lookups.h"
#include "stock/suppliers.h"
#include "stock/stock_receiving.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/settings.h"
#include "store/ui/manager_access.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

namespace zentova {

namespace {

// Begin copies this stock file to kStockWorkingCopy, and End and ChangeOrderUnitClicked save the
// table back under this name.
constexpr const char* kStockFile = "SCN";
constexpr const char* kStockWorkingCopy = "SCN2";
constexpr const char* kOrderUnitCaption = "Units of measure\r\nin one order unit";

// The field value of a choice: its index, -1 for none.
int ChoiceIndex(const std::string& value)
{
    // An empty value means no entry was chosen. Otherwise the text is read as the index, so "2"
    // gives 2.
    return value.empty() ? -1 : static_cast<int>(StrToInteger(value));
}

QString BatchDate(TDateTime received)
{
    // This fills the Date column of the re-count grid, using the system locale's short date
    // format.
    const TDateTimeParts parts = DecodeDateTime(received);
    return QLocale::system().toString(QDate(parts.year, parts.month, parts.day), QLocale::ShortFormat);
}

QString BatchTime(TDateTime received)
{
    // This fills the Time column in the locale's long time format, including seconds.
    const TDateTimeParts parts = DecodeDateTime(received);
    return QLocale::system().toString(QTime(parts.hour, parts.minute, parts.second), QLocale::LongFormat);
}

} // namespace

void TInventoryVisit::Begin()
{
    // The file copy is made before the in-memory snapshot. End(true) later restores the table from
    // m_entryStock rather than from this copy.
    LogicalCopyFile(kStockFile, kStockWorkingCopy);
    StockArrayCopy(m_entryStock, Stock().Items());
    SetChanged(false);
}

void TInventoryVisit::End(bool restore)
{
    TStockTable& stock = Stock();
    // The current table is always saved first. When restoring, the entry snapshot is copied in and
    // saved again, so the file ends up matching the snapshot.
    stock.SaveStock(kStockFile);
    if (restore) {
        // The table as it was on entry, not the file: debits that confirmed orders made in
        // memory since the last save stay taken.
        StockArrayCopy(stock.MutableItems(), m_entryStock);
        stock.SaveStock(kStockFile);
        stock.RefreshStock();
    }
    // Dropping the snapshot means the next Begin takes a fresh one.
    m_entryStock.clear();
    SetChanged(false);
}

void TInventoryVisit::SetChanged(bool changed)
{
    m_changed = changed;
    // One mark for both screens.
    m_parts.flow->SetChanged(TScreenCode::B, changed);
    // The navigator keeps a changed flag per screen. Both B and F get the same value, so leaving
    // either screen sees the visit's single mark.
    m_parts.flow->SetChanged(TScreenCode::F, changed);
}

TInventoryListView::TInventoryListView(TInventoryVisit& visit, QWidget* panel, const char* name, QRect place,
                                       std::function<void()> onSelected)
    : m_visit(visit), m_view(new QListView(panel)), m_onSelected(std::move(onSelected))
{
    m_view->setObjectName(name);
    m_view->setAccessibleName("Inventory Items");
    m_view->setGeometry(place);
    m_view->setUniformItemSizes(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Both screens' lists show this same model, so a rebuilt list is seen by each view.
    m_view->setModel(&visit.Stock().InventoryList());
    // A user moving the current row selects the matching stock item through Chosen.
    QObject::connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, m_view,
                     [this](const QModelIndex& current) { Chosen(current.row()); });
    // A rebuilt list forgets the row shown; the table still knows the item.
    QObject::connect(&visit.Stock().InventoryList(), &QAbstractItemModel::modelReset, m_view, [this] { ShowSelection(); });
}

void TInventoryListView::ShowSelection()
{
    // setCurrentIndex and clear emit currentRowChanged. m_showing makes Chosen ignore those echoes
    // so showing the selection does not select again.
    m_showing = true;
    const TStockTable& stock = m_visit.Stock();
    const auto selected = stock.SelectedItem();
    // The table keeps its selection as an item index, and RowOf maps that to a list row. When
    // nothing is selected or the item has no row, the view's selection is cleared.
    const auto row = selected ? stock.InventoryList().RowOf(static_cast<std::uint16_t>(*selected)) : std::nullopt;
    if (row) {
        const QModelIndex index = stock.InventoryList().index(static_cast<int>(*row));
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_view->scrollTo(index);
    } else {
        m_view->selectionModel()->clear();
    }
    m_showing = false;
}

void TInventoryListView::Chosen(int row)
{
    // Echoes from ShowSelection are ignored, and so is row -1, which a cleared selection reports.
    if (m_showing || row < 0)
        return;
    TStockTable& stock = m_visit.Stock();
    const auto& entries = stock.InventoryList().Entries();
    // The entry's name is looked up in the stock table. A row past the end of the entries counts
    // as not found.
    const auto found = static_cast<std::size_t>(row) < entries.size()
                           ? stock.FindStock(entries[static_cast<std::size_t>(row)].name)
                           : std::nullopt;
    // When the name is not found, the failure is reported through the optional message-box hook
    // and the selection is cleared, so both screens show no item.
    if (!found) {
        if (stock.Hooks().messageBox)
            stock.Hooks().messageBox("name find failure", "");
        stock.SelectItem(std::nullopt);
    } else {
        stock.SelectItem(*found);
    }
    // The panel's callback runs whether or not the item was found, so its labels and buttons
    // follow the new selection.
    if (m_onSelected)
        m_onSelected();
}

TInventoryPanel::TInventoryPanel(TInventoryVisit& visit, QWidget* parent)
    : TEditPanel(parent), m_visit(visit),
      m_list(visit, this, "invlistbox", {20, 44, 260, 300}, [this] { ShowSelected(); })
{
    setObjectName("invpanel");
    resize(580, 420);
    AddLabel(this, "invlistlab", "Select an inventory item using the list below:", {20, 16, 400, 22});

    AddLabel(this, "invnamecaplab", "Name:", {300, 44, 90, 22});
    m_name = AddLabel(this, "invnamelab", {}, {390, 44, 170, 22});
    AddLabel(this, "invunitcaplab", "Unit:", {300, 72, 90, 22});
    m_unit = AddLabel(this, "invunitlab", {}, {390, 72, 170, 22});
    AddLabel(this, "invtotalcaplab", "Total:", {300, 100, 90, 22});
    m_total = AddLabel(this, "invtotallab", {}, {390, 100, 170, 22});

    m_receive = AddButton(this, "invreceivebtn", "Receive Goods", {300, 140, 260, 32});
    m_recount = AddButton(this, "invrecountbtn", "Re-Count", {300, 180, 260, 32});
    connect(m_receive, &QPushButton::clicked, this, [this] { ReceiveGoodsClicked(); });
    // The re-count screen is entered only when there is a handler and the selected item's name is
    // still found in the table.
    connect(m_recount, &QPushButton::clicked, this, [this] {
        if (m_onRecount && RecountItem())
            m_onRecount();
    });
    auto* setup = AddLink(this, "invsetupxpt", "Setup Inventory Master File", {300, 240, 260, 22});
    connect(setup, &TClickArea::clicked, this, [this] {
        if (m_onMasterFile)
            m_onMasterFile();
    });
    AddSaveAreas("inv", {300, 360});
}

void TInventoryPanel::ShowSelected()
{
    const TStockTable& stock = m_visit.Stock();
    const auto selected = stock.SelectedItem();
    // With no selection the labels are emptied. Receive and Re-Count are enabled only when an item
    // is selected.
    if (selected) {
        const stockrec& item = stock.Item(*selected);
        m_name->setText(ToQString(item.Name));
        m_unit->setText(ToQString(UnitText(item.UnitIndex)));
        m_total->setText(ToQString(TotalText(item)));
    } else {
        m_name->clear();
        m_unit->clear();
        m_total->clear();
    }
    m_receive->setEnabled(selected.has_value());
    m_recount->setEnabled(selected.has_value());
    // The list is synced last, so a selection made on the other screen also shows here.
    m_list.ShowSelection();
}

void TInventoryPanel::ReceiveGoodsClicked()
{
    TStockTable& stock = m_visit.Stock();
    const auto selected = stock.SelectedItem();
    if (!selected)
        return;
    const stockrec& item = stock.Item(*selected);
    TFieldList fields{PlainField("Quantity (" + UnitText(item.UnitIndex) + ")"), PlainField("Price Per Unit (Excl)"),
                      {"Buy", {}}, {"Don't Buy", {}}};
    // CredCheck validates the quantity and the price before the form may close. A false result
    // from tinputform leaves the stock untouched.
    const auto check = [](const TFieldList& values) { return ShowFormCheck(CredCheck(values[0].text, values[1].text)); };
    if (!tinputform(item.Name + " Receive Goods", check, fields))
        return;
    const auto& parts = m_visit.Parts();
    // Field 0 is the quantity and field 1 the unit price. The menu version is 0 when no provider
    // is set.
    ReceiveGoods(stock, *parts.purchases, "", StrToDouble(fields[0].text), StrToDouble(fields[1].text),
                 parts.menuVersion ? parts.menuVersion() : 0);
    // Receiving marks the shared change, refreshes the total shown, and returns focus to the list.
    MarkChanged();
    ShowSelected();
    List()->setFocus();
}

std::optional<std::size_t> TInventoryPanel::RecountItem() const
{
    const TStockTable& stock = m_visit.Stock();
    const auto selected = stock.SelectedItem();
    if (!selected)
        return std::nullopt;
    // The index is found again by name, so a selected item whose name is no longer found yields
    // nothing and the re-count does not open.
    return stock.FindStock(stock.Item(*selected).Name);
}

TMasterFilePanel::TMasterFilePanel(TInventoryVisit& visit, QWidget* parent)
    : TEditPanel(parent), m_visit(visit), m_list(visit, this, "finlistbox", {20, 44, 260, 300}, [this] { ShowCommands(); })
{
    setObjectName("finpanel");
    resize(640, 440);
    AddLabel(this, "finlistlab", "Select an inventory item using the list below:", {20, 16, 400, 22});
    AddLabel(this, "finaddlab", "Add an inventory item:", {300, 44, 320, 22});
    auto* add = AddButton(this, "finaddbtn", "Add", {300, 70, 320, 32});
    m_delete = AddButton(this, "findelbtn", "Delete This Item", {300, 110, 320, 32});
    m_change = AddButton(this, "finoutbtn", "Change O U T", {300, 150, 320, 32});
    connect(add, &QPushButton::clicked, this, [this] { AddClicked(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteClicked(); });
    connect(m_change, &QPushButton::clicked, this, [this] { ChangeOrderUnitClicked(); });

    AddLabel(this, "finneg1lab", "Setup negative stock (when enabled, items are not checked to be in stock before they",
             {20, 356, 600, 18});
    AddLabel(this, "finneg2lab", "are sold):", {20, 374, 600, 18});
    // The box is bound to allowNegativeStock in the settings record. TMasterFileScreen::Leave puts
    // it back when edits are discarded.
    m_negative = AddSettingBox(*visit.Parts().settings, "finnegbox", "Allow Negative Stock Generation",
                               {20, 396, 300, 22}, &TSettingsRecord::allowNegativeStock);
    auto* load = AddLink(this, "finloadxpt", "Load Inventory Module", {300, 200, 320, 22});
    connect(load, &TClickArea::clicked, this, [this] {
        if (m_onInventory)
            m_onInventory();
    });
    AddSaveAreas("fin", {360, 396});
}

void TMasterFilePanel::RefreshFList()
{
    SetShowingValues(true);
    m_negative->setChecked(m_visit.Parts().settings->Record().allowNegativeStock);
    SetShowingValues(false);
    // The list's selection is synced before the buttons are re-enabled or disabled to match it.
    m_list.ShowSelection();
    ShowCommands();
}

void TMasterFilePanel::ShowCommands()
{
    // Delete and Change need a selected item.
    const bool any = m_visit.Stock().SelectedItem().has_value();
    m_delete->setEnabled(any);
    m_change->setEnabled(any);
}

void TMasterFilePanel::AddClicked()
{
    constexpr const char* title = "Cannot Add Inventory Item";
    const std::vector<std::string> suppliers = CreateSUList(*m_visit.Parts().suppliers);
    // When the supplier list is refused, the alert is shown and the form never opens.
    if (const auto refusal = CheckSuppliersInit(suppliers, title)) {
        alertuser(refusal->text, refusal->title);
        return;
    }
    std::vector<std::string> units(kMeasureUnits.begin(), kMeasureUnits.end());
    TFieldList fields{PlainField("Name"),
                      ChoiceField("Measure Unit", units),
                      ChoiceField("Supplier", suppliers),
                      PlainField(kOrderUnitCaption),
                      {"Create", {}},
                      {"Don't Create", {}}};
    // The same conversion serves the check on every try and the add after acceptance, so both see
    // identical values. An empty choice becomes -1.
    const auto formOf = [](const TFieldList& values) {
        return TNewItemForm{values[kNewItemName].text, ChoiceIndex(values[kNewItemUnit].text),
                            ChoiceIndex(values[kNewItemSupplier].text), values[kNewItemOrderUnitSize].text};
    };
    TStockTable& stock = m_visit.Stock();
    const auto check = [&](const TFieldList& values) { return ShowFormCheck(addfc(stock, true, formOf(values))); };
    if (!tinputform("New Inventory Item", check, fields))
        return;
    const TNewItemForm form = formOf(fields);
    // at() bounds-checks the supplier index. A -1 cast to size_t becomes a huge value and would
    // throw std::out_of_range.
    AddInventoryItem(stock, form, suppliers.at(static_cast<std::size_t>(form.supplier)));
    MarkChanged();
    RefreshFList();
    List()->setFocus();
}

void TMasterFilePanel::DeleteClicked()
{
    TStockTable& stock = m_visit.Stock();
    const auto selected = stock.SelectedItem();
    if (!selected)
        return;
    std::optional<TRefusal> refusal;
    try {
        refusal = DeleteRefusal(stock, *selected, PendingOrderUsing(stock, stock.Item(*selected).Name));
    } catch (const Exception& error) {
        // Without the pending orders nobody can tell whether one still needs the item.
        refusal = TRefusal{"Request Error", error.what()};
    }
    // Any refusal, whether from the checks or from a failed lookup, is shown and stops the delete.
    if (refusal) {
        alertuser(refusal->text, refusal->title);
        return;
    }
    DeleteInventoryItem(stock, *selected);
    MarkChanged();
    // After the delete, the list, the box and the buttons are re-synced with the table's
    // selection.
    RefreshFList();
}

void TMasterFilePanel::ChangeOrderUnitClicked()
{
    TStockTable& stock = m_visit.Stock();
    const auto selected = stock.SelectedItem();
    if (!selected)
        return;
    const stockrec& item = stock.Item(*selected);
    // The form starts with the item's current order unit size, and OUTCheck validates the new
    // value before it is accepted.
    TFieldList fields{PlainField(kOrderUnitCaption, QuantityText(item.OrderUnitSize)), {"Change", {}},
                      {"Don't Change", {}}};
    const auto check = [](const TFieldList& values) { return ShowFormCheck(OUTCheck(values[0].text)); };
    if (!tinputform("Change " + item.Name + "'s Units Of...", check, fields))
        return;
    // The new size goes into the table and is saved to the stock file at once, without setting the
    // changed mark.
    stock.MutableItems().at(*selected).OrderUnitSize = StrToDouble(fields[0].text);
    stock.SaveStock(kStockFile);
}

TRecountPanel::TRecountPanel(TInventoryVisit& visit, QWidget* parent) : QWidget(parent), m_visit(visit)
{
    setObjectName("vdcpanel");
    resize(620, 400);
    // The panel stays hidden until Open puts it in its secondary window.
    hide();
    m_heading = AddLabel(this, "vdcheadlab", {}, {20, 12, 580, 24});
    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName("vdcgrid");
    m_grid->setGeometry(20, 44, 580, 220);
    m_grid->setHorizontalHeaderLabels({"Date", "Time", "Unit Price", "Old Quantity", "New Quantity"});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // The first argument of currentCellChanged is the new current row, which sets the quantity
    // box.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) { RowChosen(row); });
    m_total = AddLabel(this, "vdctotallab", {}, {20, 270, 580, 22});

    m_quantityCaption = AddLabel(this, "vdcqtylab", {}, {20, 304, 150, 22});
    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName("vdcqtybox");
    m_quantity->setGeometry(170, 304, 150, 22);
    m_quantityCaption->setBuddy(m_quantity);
    // textEdited fires only for user typing, not for the setText in RowChosen, so showing a row's
    // value does not rewrite m_new.
    connect(m_quantity, &QLineEdit::textEdited, this, [this](const QString& text) { QuantityTyped(text); });

    auto* confirm = AddButton(this, "vdcconfirmbtn", "Confirm Changes", {340, 350, 130, 32});
    connect(confirm, &QPushButton::clicked, this, [this] { ConfirmClicked(); });
    m_noChange = AddLink(this, "vdcnochangearea", "No Change", {480, 350, 120, 32});
    connect(m_noChange, &TClickArea::clicked, this, [this] { NoChangeClicked(); });
}

TRecountPanel::~TRecountPanel() = default;

void TRecountPanel::SetHandlers(std::function<void()> onConfirmed, std::function<void()> onReturn)
{
    m_onConfirmed = std::move(onConfirmed);
    m_onReturn = std::move(onReturn);
}

void TRecountPanel::Open(std::size_t item)
{
    m_item = item;
    const stockrec& stockItem = m_visit.Stock().Item(item);
    // m_new runs parallel to m_rows and starts with the old quantities, so confirming without
    // edits writes the same values back.
    m_rows = RecountRows(stockItem);
    m_new.clear();
    m_heading->setText(ToQString(stockItem.Name + " Re-Count Total"));
    m_quantityCaption->setText(ToQString("Quantity (" + UnitText(stockItem.UnitIndex) + ")"));
    m_grid->setRowCount(static_cast<int>(m_rows.size()));
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const stockprrec& batch = m_rows[r].values;
        // A negative-stock batch shows dashes for its date and time and "NEGATIVE STOCK" in place
        // of a price.
        const bool negative = IsNegativeQuantity(batch.Quantity);
        const QString cells[] = {negative ? "-" : BatchDate(batch.Received), negative ? "-" : BatchTime(batch.Received),
                                 negative ? "NEGATIVE STOCK" : ToQString(DoubleToStr(batch.UnitPrice)),
                                 ToQString(QuantityText(batch.Quantity)), ToQString(QuantityText(batch.Quantity))};
        for (int column = 0; column < 5; ++column)
            m_grid->setItem(static_cast<int>(r), column, new QTableWidgetItem(cells[column]));
        m_new.push_back(batch.Quantity);
    }
    // RowChosen is also called directly, because currentCellChanged is not emitted when the
    // current cell stays the same, as when reopening at row 0.
    m_grid->setCurrentCell(m_rows.empty() ? -1 : 0, 0);
    RowChosen(m_rows.empty() ? -1 : 0);
    ShowTotal();
    // The open flag is set here so that Close frees the secondary window only once per Open.
    m_open = true;
    ShellWindows().CreateSecWindow(stockItem.Name + " Re-Count", m_noChange);
}

void TRecountPanel::Close()
{
    // Close does nothing when no window was opened, so calling it twice is harmless.
    if (!m_open)
        return;
    m_open = false;
    ShellWindows().FreeSecWindow();
}

void TRecountPanel::RowChosen(int row)
{
    // Row -1, or a row past the batches, disables and empties the box.
    const bool any = row >= 0 && static_cast<std::size_t>(row) < m_new.size();
    m_quantity->setEnabled(any);
    m_quantity->setText(any ? ToQString(QuantityText(m_new[static_cast<std::size_t>(row)])) : QString());
}

void TRecountPanel::QuantityTyped(const QString& text)
{
    const int row = m_grid->currentRow();
    // Typing is ignored while no row is current.
    if (row < 0 || static_cast<std::size_t>(row) >= m_new.size())
        return;
    // Each keystroke stores the parsed quantity, updates the New Quantity column (column 4) and
    // recomputes the total.
    m_new[static_cast<std::size_t>(row)] = StrToDouble(ToText(text));
    m_grid->item(row, 4)->setText(ToQString(QuantityText(m_new[static_cast<std::size_t>(row)])));
    ShowTotal();
}

void TRecountPanel::ShowTotal()
{
    const stockrec& item = m_visit.Stock().Item(m_item);
    // The total comes from RecountTotal over the item's batches, using the new quantities typed so
    // far.
    m_total->setText(ToQString(QuantityWithUnit(RecountTotal(item, m_rows, m_new), item.UnitIndex)));
}

void TRecountPanel::ConfirmClicked()
{
    // The quantities are applied to the stock first. onConfirmed then marks the Inventory screen
    // changed, and onReturn switches back to it.
    ApplyRecount(m_visit.Stock(), m_item, m_rows, m_new);
    if (m_onConfirmed)
        m_onConfirmed();
    if (m_onReturn)
        m_onReturn();
}

void TRecountPanel::NoChangeClicked()
{
    // Nothing is written. The typed values are dropped when the next Open clears m_new.
    if (m_onReturn)
        m_onReturn();
}

TInventoryScreen::TInventoryScreen(TInventoryVisit& visit, QWidget* owner)
    : TScreen(TScreenCode::B), m_visit(visit), m_panel(new TInventoryPanel(visit, owner))
{
    m_panel->hide();
    ConnectEditPanel(*visit.Parts().flow, Code(), *m_panel);
    // The panel's changed reports go to the visit, so both screens share one mark.
    m_panel->SetChangedHandler([&visit](bool changed) { visit.SetChanged(changed); });
    m_panel->SetMasterFileHandler([&visit] {
        // Focus leaves the shell's windows before the switch to the Master File screen.
        ShellWindows().Defocus();
        visit.Parts().flow->ChangeScreen(TScreenCode::F);
    });
    m_panel->SetRecountHandler([&visit] { visit.Parts().flow->ChangeScreen(TScreenCode::VDC); });
}

bool TInventoryScreen::Leave(TScreenCode target)
{
    // The re-count opens over this screen, which stays as it is.
    if (target == TScreenCode::VDC)
        return true;
    TScreenNavigator& flow = *m_visit.Parts().flow;
    // DiscardEdits' answer becomes End's restore flag. True puts the stock back to the snapshot
    // taken on entry.
    m_visit.End(flow.DiscardEdits(target, {TScreenCode::F, TScreenCode::Void}, m_visit.Changed(), kInventoryTitle));
    m_panel->hide();
    return true;
}

void TInventoryScreen::Enter(TScreenCode previous)
{
    // Returning from the re-count skips Begin, so the snapshot and changed mark from the visit's
    // start survive it. ShowSelected still runs so a confirmed re-count's total shows.
    if (previous != TScreenCode::VDC) {
        m_visit.Begin();
        m_visit.Parts().flow->SetBack(TScreenCode::Main);
        ShellWindows().Interchange(m_panel, kInventoryTitle);
    }
    m_panel->ShowSelected();
}

TMasterFileScreen::TMasterFileScreen(TInventoryVisit& visit, QWidget* owner)
    : TScreen(TScreenCode::F), m_visit(visit), m_panel(new TMasterFilePanel(visit, owner))
{
    m_panel->hide();
    ConnectEditPanel(*visit.Parts().flow, Code(), *m_panel);
    m_panel->SetChangedHandler([&visit](bool changed) { visit.SetChanged(changed); });
    m_panel->SetInventoryHandler([&visit] {
        ShellWindows().Defocus();
        visit.Parts().flow->ChangeScreen(TScreenCode::B);
    });
}

bool TMasterFileScreen::Leave(TScreenCode target)
{
    TScreenNavigator& flow = *m_visit.Parts().flow;
    TSettings& settings = *m_visit.Parts().settings;
    const bool discard =
        flow.DiscardEdits(target, {TScreenCode::B, TScreenCode::Void}, m_visit.Changed(), kInventoryMasterFileTitle);
    // The stock is ended first. Then the negative-stock setting is either put back to its value on
    // entry or saved with SaveCfg.
    m_visit.End(discard);
    if (discard) {
        // The entry value is copied into the lambda that Change applies to the settings record.
        const bool negative = m_negativeOnEntry;
        settings.Change([negative](TSettingsRecord& record) { record.allowNegativeStock = negative; });
    } else {
        settings.SaveCfg();
    }
    m_panel->hide();
    return true;
}

void TMasterFileScreen::Enter(TScreenCode)
{
    m_visit.Begin();
    // This value is read after Begin, and it is what a discarding Leave restores.
    m_negativeOnEntry = m_visit.Parts().settings->Record().allowNegativeStock;
    m_visit.Parts().flow->SetBack(TScreenCode::Config);
    m_panel->RefreshFList();
    ShellWindows().Interchange(m_panel, kInventoryMasterFileTitle);
}

TRecountScreen::TRecountScreen(TInventoryVisit& visit, TInventoryScreen& inventory, QWidget* owner)
    : TScreen(TScreenCode::VDC), m_visit(visit), m_inventory(inventory), m_panel(new TRecountPanel(visit, owner))
{
    // Confirming marks the Inventory panel changed, which sets the shared mark, and both handlers
    // return to screen B.
    m_panel->SetHandlers([this] { m_inventory.Panel()->MarkChanged(); },
                         [this] { m_visit.Parts().flow->ChangeScreen(TScreenCode::B); });
}

bool TRecountScreen::Leave(TScreenCode target)
{
    // The window closes first. A move to B returns true without leaving the Inventory screen; any
    // other target goes through its Leave, which ends the visit.
    m_panel->Close();
    // The program's end (or any other way out) passes through the Inventory screen's rules.
    return target == TScreenCode::B || m_inventory.Leave(target);
}

void TRecountScreen::Enter(TScreenCode)
{
    // The window opens only when the Inventory panel still finds the selected item.
    if (const auto item = m_inventory.Panel()->RecountItem())
        m_panel->Open(*item);
}

} // namespace zentova
