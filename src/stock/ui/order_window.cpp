// The order window: the document picture, the field grid over its table, the detail and total
// fields, the line commands and placing or receiving.
#include "stock/ui/order_window.h"

#include "common/number_text.h"
#include "common/ui/alert_window.h"
#include "common/ui/widget_text.h"
#include "stock/compound_text.h"
#include "stock/stock_table.h"
#include "stock/ui/form_edit.h"
#include "stock/ui/form_grid.h"
#include "store/settings.h"
#include "store/ui/edit_panel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

namespace zentova {

namespace {

// The picture's top-left corner in the window, and the field grid's place on the picture.
constexpr int kPictureLeft = 216;
// kGridTop is in window pixels; kGridLeft is relative to the picture and is added to kPictureLeft.
constexpr int kGridTop = 266;
constexpr int kGridLeft = 2;
constexpr int kColumnWidth = 128;
// The new-order window is 56 pixels wider than the receiving one. That room holds the Remove and
// New buttons placed right of the picture.
constexpr int kNewOrderWidth = 937;
constexpr int kReceivingWidth = 881;
constexpr int kWindowHeight = 675;
constexpr QColor kDetailColour{0, 255, 0};
constexpr int kDetailWidth = 239;
constexpr int kDetailHeight = 19;
// The Other box is 48 pixels high for its multi-line text; the other detail boxes are 19.
constexpr int kOtherHeight = 48;
constexpr int kTotalLeft = 518;
constexpr int kTotalTop = 541;
constexpr int kLineCommandWidth = 65;
constexpr int kLineCommandHeight = 19;
// The detail boxes of the picture: left edge and the distance from one to the next.
constexpr int kDetailBoxLeft = 81;
// Detail box i is drawn at detailTop + 31 * i, so the Other box (i = 3) starts 93 pixels below the
// Order Date box.
constexpr int kDetailBoxPitch = 31;

const std::vector<TPurchaseDetail>& DetailFields()
{
    // This order gives each detail its field index, its npodetail0box..npodetail3box name and its
    // box position; DetailField searches it.
    static const std::vector<TPurchaseDetail> details{kOrderDateDetail, kDeliveryDateDetail, kTermsDetail, kOtherDetail};
    return details;
}

// Names are listed in the order of items, so choice index i in an item field stands for
// m_items[i].
std::vector<std::string> ItemNames(const TStockTable& stock, const std::vector<std::size_t>& items)
{
    std::vector<std::string> names;
    for (std::size_t item : items)
        names.push_back(stock.Item(item).Name);
    return names;
}

} // namespace

TOrderWindow::TOrderWindow(TPurchaseOrders& orders, TDrawOrder draw, TNewOrderForm form, TOrderWindowCallbacks callbacks)
    : TFrameSideWindow("npowindow", "New Purchase Order", {kNewOrderWidth, kWindowHeight}), m_orders(orders),
      m_draw(std::move(draw)), m_form(std::move(form)), m_callbacks(std::move(callbacks))
{
    // Only the new-order constructor fills m_items; while receiving it stays empty.
    m_items = SupplierItems(*m_orders.Parts().stock, m_form.supplier);
    LoadNPO();
}

// Setting m_index makes Receiving() true; m_form stays default-built.
TOrderWindow::TOrderWindow(TPurchaseOrders& orders, TDrawOrder draw, std::size_t index, TOrderWindowCallbacks callbacks)
    : TFrameSideWindow("npowindow", "Receive Purchase Order", {kReceivingWidth, kWindowHeight}), m_orders(orders),
      m_draw(std::move(draw)), m_index(index), m_callbacks(std::move(callbacks))
{
    LoadNPO();
}

TOrderWindow::~TOrderWindow() = default;

// The order matters. RefreshNPO(true) sets m_detailTop and builds the grid before AddDetailFields
// places its boxes by m_detailTop, and the totals come last.
void TOrderWindow::LoadNPO()
{
    m_picture = new QLabel(this);
    m_picture->setObjectName("npopicturelab");
    m_picture->setAccessibleName(Receiving() ? "Goods Received Note" : "Purchase Order");
    m_picture->move(kPictureLeft, 0);

    m_commit = AddButton(this, "npocommitbtn", Receiving() ? "Receive Order" : "Place Order", {16, 16, 184, 40});
    QPushButton* cancel =
        AddButton(this, "npocancelbtn", Receiving() ? "Don't Receive" : "Don't Place", {16, 64, 184, 40});
    connect(m_commit, &QPushButton::clicked, this, [this] { Receiving() ? ReceiveOrder() : PlaceOrder(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    if (Receiving())
        m_commit->installEventFilter(this);
    else {
        // The New button starts at the origin; PlaceLineCommands moves it below the last line.
        m_newLine = AddButton(this, "nponewbtn", "New", {0, 0, kLineCommandWidth, kLineCommandHeight});
        connect(m_newLine, &QPushButton::clicked, this, [this] { NewLine(); });
    }
    RefreshNPO(true);
    AddDetailFields();
    AddTotalFields();
}

TFormEdit* TOrderWindow::DetailField(TPurchaseDetail detail) const
{
    const auto& details = DetailFields();
    for (std::size_t i = 0; i < details.size(); ++i)
        if (details[i] == detail)
            return m_details[i];
    return nullptr;
}

void TOrderWindow::AddDetailFields()
{
    // While receiving, a field's text comes from the pending order's stored details, indexed by
    // the detail value. For a new order it comes from the form string at the same position.
    const std::vector<std::string> stored = Receiving() ? OrderDetails(PendingOrder()) : std::vector<std::string>{};
    const int boxTop = m_detailTop;
    const std::vector<std::string*> texts{&m_form.orderDate, &m_form.deliveryDate, &m_form.terms, &m_form.other};
    for (std::size_t i = 0; i < DetailFields().size(); ++i) {
        const TPurchaseDetail detail = DetailFields()[i];
        auto* field = new TFormEdit(this);
        field->setObjectName(QString("npodetail%1box").arg(i));
        field->SetColor(kDetailColour);
        field->setGeometry(kPictureLeft + kDetailBoxLeft, boxTop + kDetailBoxPitch * static_cast<int>(i),
                           kDetailWidth, detail == kOtherDetail ? kOtherHeight : kDetailHeight);
        field->SetAutoDate(detail == kOrderDateDetail || detail == kDeliveryDateDetail);
        field->SetMultiLine(detail == kOtherDetail);
        field->SetMaxLines(3);
        field->SetText(Receiving() ? stored[detail] : *texts[i]);
        field->SetEditable(!Receiving());
        if (!Receiving()) {
            // Each edit copies the text into the form. Closing up also redraws the picture without
            // rebuilding the grid, so typed line values survive.
            field->OnEditChanged = [this, field, target = texts[i]](QObject*) { *target = field->Text(); };
            field->OnClosedUp = [this, field, target = texts[i]](QObject*) {
                *target = field->Text();
                RefreshNPO(false);
            };
        }
        m_details.push_back(field);
    }
}

void TOrderWindow::AddTotalFields()
{
    // Rows 0, 1 and 2 hold subtotal, VAT and total, 24 pixels apart, in the price column's width.
    for (int row = 0; row < 3; ++row) {
        auto* field = new TFormEdit(this);
        field->setObjectName(QString("npototal%1box").arg(row));
        field->setGeometry(kPictureLeft + kTotalLeft, kTotalTop + 24 * row, kColumnWidth, 23);
        field->SetEditable(false);
        m_totals.push_back(field);
    }
    ShowTotals();
    // ShowTotals runs first, so each total's correct text is the figure shown when the window
    // opened.
    for (TFormEdit* field : m_totals)
        field->SetCorrectText(field->Text());
}

// PendingOrder dereferences m_index and is meant only for receiving.
const transrec& TOrderWindow::PendingOrder() const { return m_orders.Pending()[*m_index]; }

transrec TOrderWindow::ShownOrder()
{
    if (Receiving())
        return PendingOrder();
    // The new order is built from the form with TCommit::No and the current time, so nothing is
    // committed while drawing.
    return m_orders.CurrentNPO(m_form, TCommit::No, Now());
}

void TOrderWindow::RefreshNPO(bool rebuild)
{
    const std::string itemNames =
        Receiving() ? std::string() : TStringsToCDT(ItemNames(*m_orders.Parts().stock, m_items));
    const TOrderDrawing drawing = m_draw(
        ShownOrder(), itemNames, Receiving() ? TOrderKind::GoodsReceived : TOrderKind::PurchaseOrder);
    m_detailTop = drawing.detailTop;
    const TFormCells& cells = drawing.cells;
    m_picture->setPixmap(QPixmap::fromImage(drawing.picture));
    m_picture->resize(drawing.picture.size());
    // lower() keeps the picture beneath the fields laid over it.
    m_picture->lower();
    if (rebuild) {
        // The old grid and its fields are destroyed before the new grid is made.
        m_grid.reset();
        m_grid = std::make_unique<tacutor>(
            cells, [this](int column, int row) { return NPOCEVP(column, row); }, this, kGridTop,
            kPictureLeft + kGridLeft, kColumnWidth);
        // A new grid starts empty, so every line is refilled. The typed units and price are
        // refilled only for a new order, and the computed figures for both kinds.
        const std::size_t lines = Receiving() ? PendingOrder().order.lines.size() : m_form.lines.size();
        for (std::size_t line = 0; line < lines; ++line) {
            if (!Receiving()) {
                m_grid->GetFormEdit(kOrderUnitsColumn, static_cast<int>(line))->SetText(m_form.lines[line].orderUnits);
                m_grid->GetFormEdit(kOrderPriceColumn, static_cast<int>(line))->SetText(m_form.lines[line].price);
            }
            ShowLineFigures(line);
        }
        if (!Receiving())
            PlaceLineCommands();
    }
    // The detail fields are raised after each refresh so the grid's fields don't cover them.
    for (QWidget* field : m_details)
        field->raise();
    m_grid->Repaint();
}

TFormCellSetup TOrderWindow::NPOCEVP(int column, int row)
{
    TFormCellSetup setup;
    const auto line = static_cast<std::size_t>(row - 1);
    setup.editable = column == kOrderUnitsColumn || column == kOrderPriceColumn || (column == kItemColumn && !Receiving());
    setup.changeHandler = [this](QObject* sender) { HandleNPOBoxChange(sender); };
    // itemIndex becomes the position of the line's item in m_items. If the item is absent or not
    // among them, the default is kept.
    if (column == kItemColumn && !Receiving() && line < m_form.lines.size() && m_form.lines[line].item)
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == *m_form.lines[line].item)
                setup.itemIndex = static_cast<int>(i);
    return setup;
}

void TOrderWindow::PlaceLineCommands()
{
    // The Remove buttons are deleted and made anew on each rebuild, one per line.
    for (QPushButton* remove : m_removes)
        delete remove;
    m_removes.clear();
    const int left = kPictureLeft + m_picture->width() + 4;
    for (std::size_t line = 0; line < m_form.lines.size(); ++line) {
        auto* remove = AddButton(this, "nporemovebtn", "Remove",
                                 {left, kGridTop + kFormGridRowPitch * static_cast<int>(line + 1) + 2,
                                  kLineCommandWidth, kLineCommandHeight});
        remove->setObjectName(QString("nporemove%1btn").arg(line + 1));
        remove->show();
        connect(remove, &QPushButton::clicked, this, [this, line] { RemoveLine(line); });
        m_removes.push_back(remove);
    }
    m_newLine->move(left, kGridTop + kFormGridRowPitch * static_cast<int>(m_form.lines.size() + 1) + 2);
    // New is hidden once the form holds kMaxOrderLines lines.
    m_newLine->setVisible(m_form.lines.size() < kMaxOrderLines);
}

void TOrderWindow::ShowLineFigures(std::size_t line)
{
    const int row = static_cast<int>(line);
    const TOrderLineTexts texts = LineTexts(line);
    m_grid->GetFormEdit(kMeasureUnitsColumn, row)->SetText(texts.measureUnits);
    m_grid->GetFormEdit(kTotalColumn, row)->SetText(texts.total);
}

TOrderLineTexts TOrderWindow::LineTexts(std::size_t line) const
{
    if (!Receiving())
        return OrderLineTexts(*m_orders.Parts().stock, m_form.lines.at(line));
    const TOrderLineValues values = OrderLineValues(PendingOrder().order.lines.at(line));
    return {Double5ToStr(values.measureUnits), Double5ToStr(values.Total())};
}

double TOrderWindow::Subtotal() const
{
    return Receiving() ? OrderSubtotal(PendingOrder()) : m_form.Subtotal(*m_orders.Parts().stock);
}

void TOrderWindow::ShowTotals()
{
    // VAT is worked out from the settings record's VAT settings on the current subtotal.
    const TOrderTotalTexts texts = OrderTotalTexts(Subtotal(), VatSettingsOf(m_orders.Parts().settings->Record()));
    m_totals[0]->SetText(texts.subtotal);
    m_totals[1]->SetText(texts.vat);
    m_totals[2]->SetText(texts.total);
}

void TOrderWindow::HandleNPOBoxChange(QObject* sender)
{
    const auto cell = m_grid->Locate(sender);
    TFormEdit* field = FormEditOf(sender);
    // Changes from senders that are not grid form fields are ignored.
    if (!cell || !field)
        return;
    const auto [column, row] = *cell;
    const auto line = static_cast<std::size_t>(row);
    if (Receiving()) {
        transrec& order = m_orders.PendingOrder(*m_index);
        // While receiving, an empty field counts as 0 and the value goes straight into the pending
        // order.
        const double value = field->Text().empty() ? 0 : StrToDouble(field->Text());
        if (column == kOrderUnitsColumn)
            SetReceivedOrderUnits(order, line, value, *m_orders.Parts().stock);
        else if (column == kOrderPriceColumn)
            SetReceivedPrice(order, line, value);
    } else {
        TOrderFormLine& target = m_form.lines.at(line);
        if (column == kItemColumn) {
            const int chosen = field->ItemIndex();
            // A choice outside m_items, such as a negative index for no choice, clears the line's
            // item.
            target.item = chosen >= 0 && static_cast<std::size_t>(chosen) < m_items.size()
                              ? std::optional<std::size_t>(m_items[static_cast<std::size_t>(chosen)])
                              : std::nullopt;
        } else if (column == kOrderUnitsColumn) {
            target.orderUnits = field->Text();
        } else if (column == kOrderPriceColumn) {
            target.price = field->Text();
        }
    }
    // The typed fields keep what was typed; only the figures computed from them change.
    ShowLineFigures(line);
    ShowTotals();
}

void TOrderWindow::NewLine()
{
    // When AddLine refuses a line, nothing is redrawn.
    if (!m_form.AddLine())
        return;
    RefreshNPO(true);
}

void TOrderWindow::RemoveLine(std::size_t line)
{
    // The rebuild deletes every Remove button, including the one whose click is being handled. So
    // the removal runs on the next event-loop tick, with the window disabled so no other click
    // lands in between.
    setEnabled(false);
    QTimer::singleShot(0, this, [this, line] {
        // The index is checked again, as the lines may have changed before the tick.
        if (line < m_form.lines.size())
            m_form.lines.erase(m_form.lines.begin() + static_cast<std::ptrdiff_t>(line));
        RefreshNPO(true);
        ShowTotals();
        setEnabled(true);
    });
}

void TOrderWindow::PlaceOrder()
{
    // A failed check names its field by column and line; that field gets the focus after the
    // alert.
    if (const auto fault = PlaceOrderCheck(m_form)) {
        alertuser(fault->text, "Form Error");
        m_grid->GetFormEdit(fault->column, static_cast<int>(fault->line))->DropAndFocus();
        return;
    }
    // m_done is set before close so closeEvent reports nothing; placed is called after the window
    // closes.
    m_orders.PlaceOrder(m_form);
    m_done = true;
    close();
    if (m_callbacks.placed)
        m_callbacks.placed();
}

void TOrderWindow::ReceiveOrder()
{
    // The window's edits are already in the pending order, so receiving only reports the outcome.
    m_done = true;
    close();
    if (m_callbacks.received)
        m_callbacks.received();
}

void TOrderWindow::ShowDiscrepancies(bool show)
{
    // The fields are the totals and every grid cell. Each open editor is closed before the display
    // switches.
    std::vector<TFormEdit*> fields = m_totals;
    for (int row = 0; row < m_grid->Rows(); ++row)
        for (int column = 0; column < m_grid->Columns(); ++column)
            fields.push_back(m_grid->GetFormEdit(column, row));
    for (TFormEdit* field : fields) {
        field->CloseEditor();
        field->SetDisplayDescrep(show);
    }
}

bool TOrderWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the commit button shows the discrepancies and leaving hides them; the event still
    // goes on to the base filter.
    if (watched == m_commit && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        ShowDiscrepancies(event->type() == QEvent::Enter);
    return TFrameSideWindow::eventFilter(watched, event);
}

void TOrderWindow::closeEvent(QCloseEvent* event)
{
    // A close with no outcome yet is reported once. While receiving, it goes to dropped; for a new
    // order, no callback runs.
    if (!m_done) {
        m_done = true;
        if (Receiving() && m_callbacks.dropped)
            m_callbacks.dropped();
    }
    TFrameSideWindow::closeEvent(event);
}

} // namespace zentova
