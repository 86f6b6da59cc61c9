// The transaction history's panel, its steps and commands.
#include "sales/ui/history_screen.h"

#include "common/ui/click_area.h"
#include "common/ui/dialog_host.h"
#include "common/ui/screen_shortcuts.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"
#include "printing/receipt_printing.h"
#include "printing/receipt_renderer.h"
#include "sales/menu_versions.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/transaction_history.h"
#include "sales/vat_rules.h"
#include "stock/purchase_orders.h"
#include "stock/stock_dispatch.h"
#include "stock/stock_snapshot.h"
#include "stock/stock_table.h"
#include "store/settings.h"

#include <QDateEdit>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace zentova {

namespace {

// Only the date parts are kept; the time of day is dropped, so the boxes work in whole days.
QDate ToQDate(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    return {parts.year, parts.month, parts.day};
}

// Back to a TDateTime from the day alone, for the range handed to RefreshView.
TDateTime FromQDate(const QDate& date) { return EncodeDate(date.year(), date.month(), date.day()); }

QPushButton* AddHistoryButton(QWidget* panel, const char* name, const char* caption, QRect place)
{
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

// The caption is both the label's text and the box's accessible name; the label fills x 16 to 106
// and the box starts at 110 on the same row.
QDateEdit* AddDateBox(QWidget* panel, const char* name, const char* caption, int top)
{
    auto* label = new QLabel(caption, panel);
    label->setGeometry(16, top, 90, 22);
    auto* box = new QDateEdit(panel);
    box->setObjectName(name);
    box->setAccessibleName(caption);
    box->setCalendarPopup(true);
    box->setGeometry(110, top, 130, 22);
    return box;
}

// The file's progress on the panel's bar, with the loading window over long files; the window
// system keeps running at every step.
class TPanelProgress : public TTransProgress {
public:
    explicit TPanelProgress(QProgressBar* bar) : m_bar(bar) {}

    void ShowLoadingAnimation() override { ShellWindows().ShowLoadingAnimation(); }
    void HideLoadingAnimation() override { ShellWindows().HideLoadingAnimation(); }
    void ShowProgress(std::uint64_t position, std::uint64_t maximum) override
    {
        // The bar counts in ints; a file's records fit, but are kept in range all the same.
        const auto scale = [](std::uint64_t value) {
            return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
        };
        m_bar->show();
        m_bar->setMaximum(scale(maximum));
        m_bar->setValue(scale(position));
        ShellWindows().KeepResponsive();
    }
    void HideProgress() override { m_bar->hide(); }

private:
    QProgressBar* m_bar;
};

} // namespace

// m_panel has no parent and is deleted by the destructor; the Qt widgets below are made with it as
// parent.
THistoryScreen::THistoryScreen(THistoryScreenParts parts)
    : TScreen(TScreenCode::View), m_parts(std::move(parts)), m_panel(new QWidget)
{
    m_panel->setObjectName("vpanel");
    m_panel->resize(520, 460);
    m_start = AddDateBox(m_panel, "vstartbox", "Start Date", 16);
    m_end = AddDateBox(m_panel, "vendbox", "End Date", 44);
    m_list = new QTreeWidget(m_panel);
    m_list->setObjectName("vlistbox");
    m_list->setAccessibleName("Transactions");
    m_list->setGeometry(16, 76, 340, 368);
    m_list->setHeaderLabels({"Date", "Time", "ID"});
    m_list->setRootIsDecorated(false);
    m_preview = AddHistoryButton(m_panel, "vprevbtn", "Preview", {372, 76, 130, 32});
    m_print = AddHistoryButton(m_panel, "vprintbtn", "Print", {372, 116, 130, 32});
    m_reverse = AddHistoryButton(m_panel, "vdelbtn", "Reverse", {372, 156, 130, 32});
    m_purchaseOrders = AddHistoryButton(m_panel, "vpurchasebtn", "Load Purchase Orders Module", {372, 196, 130, 32});
    m_finish = AddHistoryButton(m_panel, "vfinishbtn", "Finish", {372, 412, 130, 32});
    m_save = new TClickArea("vsavearea", "Save", m_panel);
    m_save->setText("Save");
    m_save->setGeometry(372, 332, 130, 32);
    m_dontSave = new TClickArea("vdontsavearea", "Don't Save", m_panel);
    m_dontSave->setText("Don't Save");
    m_dontSave->setGeometry(372, 372, 130, 32);
    m_progressBar = new QProgressBar(m_panel);
    m_progressBar->setObjectName("vprogressbar");
    m_progressBar->setAccessibleName("Progress");
    m_progressBar->setGeometry(16, 448, 340, 8);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    // Owned here and passed by raw pointer to each file read and write, so it outlives them.
    m_progress = std::make_unique<TPanelProgress>(m_progressBar);
    // The Related Tasks group is added only with a makeASale hook, because its click calls that
    // hook without a check.
    if (m_parts.makeASale)
        AddRelatedTasks();

    // Both date boxes refresh the list; RefreshView ignores these signals while m_refreshing is
    // set, which Enter and RefreshView use when they set dates themselves.
    QObject::connect(m_start, &QDateEdit::dateChanged, m_panel, [this] { RefreshView(); });
    QObject::connect(m_end, &QDateEdit::dateChanged, m_panel, [this] { RefreshView(); });
    QObject::connect(m_list, &QTreeWidget::itemDoubleClicked, m_panel, [this] { Preview(); });
    QObject::connect(m_preview, &QPushButton::clicked, m_panel, [this] { Preview(); });
    QObject::connect(m_print, &QPushButton::clicked, m_panel, [this] { Print(); });
    QObject::connect(m_reverse, &QPushButton::clicked, m_panel, [this] { Reverse(); });
    // Finish only asks the flow to go back; whether the reversals are kept is decided in Leave.
    QObject::connect(m_finish, &QPushButton::clicked, m_panel, [this] { m_parts.flow->GoBack(); });
    QObject::connect(m_purchaseOrders, &QPushButton::clicked, m_panel, [this] {
        if (m_parts.loadPurchaseOrders)
            m_parts.loadPurchaseOrders();
    });
    // Save and Don't Save record the choice with the flow before going back, for DiscardEdits in
    // Leave to read.
    QObject::connect(m_save, &TClickArea::clicked, m_panel, [this] { m_parts.flow->MarkAndGoBack(TEditMark::Save); });
    QObject::connect(m_dontSave, &TClickArea::clicked, m_panel,
                     [this] { m_parts.flow->MarkAndGoBack(TEditMark::DontSave); });
}

THistoryScreen::~THistoryScreen() { delete m_panel; }

void THistoryScreen::AddRelatedTasks()
{
    m_relatedTasks = new QWidget(m_panel);
    m_relatedTasks->setObjectName("vrelpanel");
    m_relatedTasks->setGeometry(366, 236, 142, 84);
    // The heading is drawn into the group's background picture by the back-office look.
    auto* background = new QLabel(m_relatedTasks);
    background->setObjectName("vrelbkxpb");
    background->setGeometry(m_relatedTasks->rect());
    auto* heading = new QLabel("Related Tasks", m_relatedTasks);
    heading->setObjectName("vrelxpr");
    heading->setGeometry(2, 2, 138, 78);
    auto* makeASale = new TClickArea("vmakesalexpt", "Make A Sale", m_relatedTasks);
    makeASale->setText("Make A Sale");
    makeASale->setGeometry(14, 30, 120, 22);
    QObject::connect(makeASale, &TClickArea::clicked, m_panel, [this] { m_parts.makeASale(); });
}

// Only stores which file and caption the next Enter uses; nothing is read until then.
void THistoryScreen::Open(const std::string& fileCode, const std::string& caption)
{
    m_fileCode = fileCode;
    m_caption = caption;
}

void THistoryScreen::Enter(TScreenCode /*previous*/)
{
    const TSettingsRecord& settings = m_parts.settings->Record();
    // The stock as it stands, orders confirmed but not yet paid included, for "Don't Save".
    m_stockOnEntry = m_parts.stock->Items();
    m_reversalChanges.clear();
    // The panel is up first, so that its progress bar is seen while a long file loads.
    m_list->clear();
    ShellWindows().Interchange(m_panel, m_caption);
    // The file is read with the look-back limit from settings and reports to the panel's bar; a
    // fresh read has nothing to save yet.
    m_transactions =
        ReadTransArray(m_fileCode, {.lookBackDays = settings.maxLookBackDays, .progress = m_progress.get()});
    m_modified = false;
    const QDate today = ToQDate(Date());
    // Set so that the minimum and date changes below start no refresh of their own; one
    // RefreshView runs at the end. With 30 look-back days, both boxes accept dates from 30 days
    // before today and start on today.
    m_refreshing = true;
    m_start->setMinimumDate(today.addDays(-settings.maxLookBackDays));
    m_end->setMinimumDate(m_start->minimumDate());
    m_start->setDate(today);
    m_end->setDate(today);
    m_refreshing = false;
    // Only the sales file can be reversed and saved; other files show the purchase orders button
    // instead.
    const bool sales = IsSales();
    m_reverse->setVisible(sales);
    m_save->setVisible(sales);
    m_dontSave->setVisible(sales);
    m_purchaseOrders->setVisible(!sales);
    if (m_relatedTasks)
        m_relatedTasks->setVisible(sales);
    RefreshView();
}

bool THistoryScreen::Leave(TScreenCode target)
{
    // The stock given back by reversals lives in memory only until here: it is saved with the
    // file, or undone by putting back the stock of the visit's start. The stock file is no
    // substitute: orders confirmed on the sale screen have taken stock that is not saved yet.
    if (m_parts.flow->DiscardEdits(target, {TScreenCode::Main, TScreenCode::Void}, m_modified, m_caption)) {
        // Undo is sent for each stock change that the visit's reversals made, then the stock
        // copied at Enter is put back and shown.
        m_parts.stock->SendUndoToServer(m_reversalChanges);
        m_parts.stock->MutableItems() = std::move(m_stockOnEntry);
        m_parts.stock->RefreshStock();
    } else if (IsSales()) {
        // Files other than the sales file are never written here.
        SaveSales();
    }
    // The visit's state is dropped however it ends, and leaving is never refused.
    m_transactions = {};
    m_stockOnEntry = {};
    m_reversalChanges.clear();
    m_list->clear();
    return true;
}

void THistoryScreen::SaveSales()
{
    // Released however the save ends, so that a failed save stops no other terminal.
    struct THold {
        explicit THold(const THistoryScreenParts& parts) : m_parts(parts)
        {
            if (m_parts.holdSalesFile)
                m_parts.holdSalesFile();
        }
        ~THold()
        {
            if (m_parts.releaseSalesFile)
                m_parts.releaseSalesFile();
        }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;
        const THistoryScreenParts& m_parts;
    } hold(m_parts);
    // Other terminals (and this one's sale screen) have appended since the list was read; the
    // file is read again and nothing it gained is lost, nor does a sale reversed here return.
    m_transactions.KeepAppendedSince(ReadTransArray(m_fileCode, {.progress = m_progress.get()}));
    // The counter written is the larger of the file's and the tables', so 120 and 123 give 123 and
    // the counter never moves back.
    WriteTransArray(m_transactions, m_fileCode, std::max(m_transactions.Counter(), m_parts.tables->TransactionCounter()),
                    m_progress.get());
    // The stock is saved after the file, while the hold is still in place.
    m_parts.stock->SaveStock("SCN");
}

void THistoryScreen::RefreshView()
{
    // Calls made by setting a date while a refresh runs are dropped, so the list is filled once.
    if (m_refreshing)
        return;
    m_refreshing = true;
    // The callback asks before listing a range with too many transactions; the text's CRLF breaks
    // become plain newlines for the message box.
    const auto listing =
        zentova::RefreshView(m_transactions, FromQDate(m_start->date()), FromQDate(m_end->date()), [this] {
            QMessageBox question(QMessageBox::Question, kTooManyTransactionsTitle,
                                 ToQString(kTooManyTransactions).replace("\r\n", "\n"),
                                 QMessageBox::Yes | QMessageBox::No, m_panel->window());
            return question.exec() == QMessageBox::Yes;
        });
    // When the listing returns an end date, the end box shows it; the guard keeps that change from
    // refreshing again.
    if (listing.endDate)
        m_end->setDate(ToQDate(*listing.endDate));
    m_list->clear();
    const TReceiptRenderer& renderer = m_parts.renderer();
    // The rows are indices into m_transactions; the third column holds the ID that Selected reads
    // back.
    for (const std::size_t index : listing.rows) {
        const transrec& transaction = m_transactions[index];
        auto* row = new QTreeWidgetItem(
            {ToQString(renderer.DateText(transaction.dateTime)),
             ToQString(renderer.TimeText(transaction.dateTime, TTimeLength::Long)),
             QString::number(TransactionId(transaction))});
        m_list->addTopLevelItem(row);
    }
    m_refreshing = false;
}

// The row is matched by its ID, not its position, because the list shows only a filtered range;
// text that is not a number reads as 0.
std::optional<std::size_t> THistoryScreen::Selected() const
{
    const QTreeWidgetItem* row = m_list->currentItem();
    if (!row)
        return std::nullopt;
    return FindTransactionById(m_transactions, row->text(2).toUInt());
}

void THistoryScreen::LoadVersion(std::uint32_t version) { m_parts.menuVersions->CheckLoadUpdate(version, TMakeDefault::No); }

void THistoryScreen::LoadDefaultVersion()
{
    m_parts.menuVersions->CheckLoadUpdate(m_parts.menuVersions->DefaultVersion(), TMakeDefault::No);
}

QImage THistoryScreen::Receipt(const transrec& transaction) const
{
    return m_parts.renderer().GetReceipt(
        transaction, {&m_parts.sales->Categories(), VatSettingsOf(m_parts.settings->Record())},
        TReceiptOptions::PrintedReceipt());
}

// Every non-sales file other than goods received counts as purchase orders.
TOrderKind THistoryScreen::DocumentKind() const
{
    return m_fileCode == kGoodsReceivedFile ? TOrderKind::GoodsReceived : TOrderKind::PurchaseOrder;
}

void THistoryScreen::Preview()
{
    const auto index = Selected();
    if (!index)
        return;
    const transrec& transaction = m_transactions[*index];
    if (!IsSales()) {
        if (m_parts.previewOrder)
            m_parts.previewOrder(transaction, DocumentKind(), OrderPreviewCaption(transaction.number, DocumentKind()));
        return;
    }
    // The receipt is drawn with the sale's own menu version, then the default version is loaded
    // back.
    LoadVersion(transaction.menuVersion);
    const QImage picture = Receipt(transaction);
    LoadDefaultVersion();
    if (m_parts.preview)
        m_parts.preview(picture, "Preview For Receipt " + std::to_string(TransactionId(transaction)));
}

void THistoryScreen::Print()
{
    const auto index = Selected();
    // Order documents are handed on without a printer lookup; a sales receipt needs both a
    // selection and a printer.
    if (index && !IsSales()) {
        if (m_parts.printOrder)
            m_parts.printOrder(m_transactions[*index], DocumentKind());
        return;
    }
    TDocumentPrinter* printer = m_parts.printer ? m_parts.printer() : nullptr;
    if (!index || !printer)
        return;
    const transrec& transaction = m_transactions[*index];
    LoadVersion(transaction.menuVersion);
    PrintReceipt(transaction, m_parts.renderer(), {&m_parts.sales->Categories(), VatSettingsOf(m_parts.settings->Record())},
                 *printer);
    LoadDefaultVersion();
}

void THistoryScreen::Reverse()
{
    const auto index = Selected();
    if (!index || !IsSales())
        return;
    // The list row is kept so that after the refresh the selection stays near the same place.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    LoadVersion(m_transactions[*index].menuVersion);
    TStockTable& stock = *m_parts.stock;
    // The snapshot records the stock changes made while the sale is removed; each line is received
    // back into its last batch with all materials.
    TStockSnapshot reversal(stock);
    TStockGiveBack giveBack;
    giveBack.giveBack = [&stock](const tordlistitem& line, std::uint32_t) {
        ReceiveItem(stock, line.category, line.item, kAllMaterials, TSendUpdate::Yes, TCreditTarget::LastBatch,
                    line.details, 0);
    };
    TransRemove(m_transactions, *index, giveBack);
    // Kept so that Don't Save can send their undo in Leave.
    for (TStockChange& change : reversal.Changes())
        m_reversalChanges.push_back(std::move(change));
    TDateTime savedAt = 0;
    // The latest menus are loaded back after the sale's version.
    m_parts.menuVersions->LoadMenus(savedAt, "SET", kLatestVersion, TMakeDefault::No, TListVersions::Yes);
    // Marks the visit as changed, so leaving saves or undoes it.
    m_modified = true;
    RefreshView();
    // The row is clamped: removing row 4 of 5 leaves 4 rows and selects row 3.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(std::min(row, m_list->topLevelItemCount() - 1)));
}

bool THistoryScreen::KeyDown(int key, std::uint32_t /*nativeKey*/)
{
    // Acts only while the list has focus; false passes the key on.
    if (!IsReverseTransactionKey(key) || !m_list->hasFocus())
        return false;
    Reverse();
    return true;
}

} // namespace zentova
