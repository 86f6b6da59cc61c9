// The sale screen's widgets, its enter and leave steps and its buttons.
#include "sales/ui/sale_screen.h"

#include "common/timer_scale.h"
#include "common/ui/alert_window.h"
#include "common/ui/dialog_host.h"
#include "common/ui/screen_clock.h"
#include "common/ui/screen_shortcuts.h"
#include "common/ui/shell_windows.h"
#include "common/ui/touch_keypad.h"
#include "printing/receipt_layout.h"
#include "printing/receipt_renderer.h"
#include "common/number_text.h"
#include "sales/bill_split.h"
#include "sales/menu_versions.h"
#include "sales/sale_order.h"
#include "sales/ui/advanced_functions.h"
#include "sales/ui/sale_menu_buttons.h"
#include "sales/ui/sale_order_list.h"
#include "sales/ui/sales_abort_thread.h"
#include "sales/vat_rules.h"
#include "common/sync_terminate.h"
#include "stock/stock_table.h"
#include "store/settings.h"
#include "store/users.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace zentova {

namespace {

// The side panel right of the menu area: the clock, the order list and the order buttons.
constexpr int kSideLeft = kMenuAreaLeft + kMenuAreaWidth;
constexpr int kSideWidth = kSaleScreenWidth - kSideLeft;
constexpr QRect kOrderListPlace(kSideLeft, 36, kSideWidth, 340);
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 50;
constexpr int kButtonGap = 6;
constexpr QSize kSignInWindow(739, 409);

// Lays out the order buttons as a grid of 100×50 cells with 6-pixel gaps, starting 2 pixels right
// of the side panel's edge and at y 384, just below the order list (36 + 340 = 376). For example,
// row 2, column 1 gives x = kSideLeft + 2 + 106 and y = 384 + 112 = 496, so the cell ends at 546,
// inside the 600-high screen.
QRect ButtonPlace(int row, int column)
{
    return {kSideLeft + 2 + column * (kButtonWidth + kButtonGap), 384 + row * (kButtonHeight + kButtonGap), kButtonWidth,
            kButtonHeight};
}

} // namespace

TSaleScreen::TSaleScreen(TSaleScreenParts parts)
    : TScreen(TScreenCode::Sales), m_parts(std::move(parts)), m_panel(new QWidget(m_parts.mainWindow)),
      m_menuArea(new QWidget(m_panel)), m_listLayout(std::make_unique<TReceiptLayout>())
{
    m_panel->setObjectName("salpanel");
    m_panel->resize(kSaleScreenWidth, kSaleScreenHeight);
    // The panel and menu area stay hidden until Enter shows them through the shell windows.
    m_panel->hide();
    m_menuArea->setObjectName("salmenuarea");
    m_menuArea->setGeometry(kMenuAreaLeft, kMenuAreaTop, kMenuAreaWidth, kMenuAreaHeight);
    m_menuArea->setAutoFillBackground(true);
    m_menuArea->hide();
    m_discount = AddButton("saldiscountbtn", "Discount", {kColumnLeft, kColumnTop, kCategoryButtonWidth, kCategoryButtonHeight});
    m_help = AddButton("salhelpbtn", "?", {kColumnLeft, kHelpTop, kHelpButtonSize, kHelpButtonSize});
    m_help->setAccessibleName("Help");
    // The menu buttons are built after Discount and "?" exist, because they are handed both.
    m_buttons = new TSaleMenuButtons(m_panel, *m_parts.sales, m_discount, m_help);
    BuildSidePanel();

    QObject::connect(m_buttons, &TSaleMenuButtons::itemClicked, m_panel,
                     [this](int category, int item) { ItemTouched(category, item); });
    // The hook is read at click time, so hooks filled in after construction still take effect; a
    // click does nothing while the hook is empty.
    QObject::connect(m_discount, &QPushButton::clicked, m_panel, [this] {
        if (m_hooks.discount)
            m_hooks.discount();
    });
    QObject::connect(m_help, &QPushButton::clicked, m_panel, [this] { OpenHelp(m_panel->window()); });
    // Single shot: Enter starts the timer, Leave stops it, and SalesTimeout either starts it again
    // or starts the abort thread.
    m_salesTimer.setSingleShot(true);
    QObject::connect(&m_salesTimer, &QTimer::timeout, m_panel, [this] { SalesTimeout(); });
}

// Ends any abort thread still alive before the screen goes, since that thread's callback captures
// this screen.
TSaleScreen::~TSaleScreen() { StopAbortThread(); }

QPushButton* TSaleScreen::AddButton(const char* name, const QString& caption, QRect place)
{
    auto* button = new QPushButton(caption, m_panel);
    button->setObjectName(name);
    // Without focus, a touched button leaves keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(place);
    return button;
}

void TSaleScreen::BuildSidePanel()
{
    m_clock = new QLabel(m_panel);
    m_clock->setObjectName("salclocklab");
    m_clock->setGeometry(kSideLeft, 6, kSideWidth - 8, 24);
    m_clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label joins the shared clock only when shell windows are given.
    if (m_parts.windows)
        m_parts.windows->Clock().AddLabel(m_clock);
    m_orderList = new TSaleOrderList(m_panel);
    m_orderList->setGeometry(kOrderListPlace);
    m_orderList->SetPressHandler([this](QPoint position) { OrderListPressed(position); });
    m_orderList->SetReleaseHandler([this] { OrderListReleased(); });

    m_remove = AddButton("salremovebtn", "Remove\nItem", ButtonPlace(0, 0));
    m_advanced = AddButton("saladvancedbtn", "Advanced\nFunctions", ButtonPlace(0, 1));
    m_cashLater = AddButton("salcashlaterbtn", "Cash Up\nLater", ButtonPlace(1, 0));
    m_cashNow = AddButton("salcashnowbtn", "Cash Up\nNow", ButtonPlace(1, 1));
    m_discard = AddButton("saldiscardbtn", "Discard\nChanges", ButtonPlace(2, 0));
    m_confirm = AddButton("salconfirmbtn", "Confirm\nChanges", ButtonPlace(2, 1));
    QObject::connect(m_remove, &QPushButton::clicked, m_panel, [this] { RemoveItem(); });
    // The advanced functions get lambdas over this screen rather than values, so each call reads
    // the order of whichever table is current at that moment.
    TAdvancedFunctionsParts advanced;
    advanced.order = [this]() -> ordlisttype& { return Order(); };
    advanced.categories = [this]() -> const TCategoryList& { return m_parts.sales->Categories(); };
    advanced.reversed = &m_reversed;
    advanced.managerPrompt = m_parts.managerPrompt;
    advanced.openDrawer = m_parts.openDrawer;
    advanced.enableSalesMenu = [this](bool enabled) { SetSalesMenuEnabled(enabled); };
    advanced.redrawOrderList = [this] { RefreshList(TScrollToEnd::No); };
    // Over the menu, beside the order list, which shows what the functions do to the order.
    advanced.place = [this] {
        return QRect(m_panel->mapToGlobal(QPoint(kSideLeft - kSideWidth, 0)), QSize(kSideWidth, kSaleScreenHeight));
    };
    advanced.chosenCost = [this](const std::vector<std::size_t>& units) { return ChosenCost(units); };
    advanced.tables = m_parts.tables;
    advanced.sales = m_parts.sales;
    advanced.changes = &m_tableChanges;
    advanced.user = [this] { return static_cast<std::int16_t>(m_parts.users->CurrentUser()); };
    advanced.tableChanged = [this](std::size_t table) { TableChanged(table); };
    advanced.askNumber = [this](const std::string& title) { return AskNumber(title); };
    // Split payments go through the hooks at call time; an empty hook ignores the request.
    advanced.payChosen = [this](std::vector<std::size_t> units) {
        if (m_hooks.payChosen)
            m_hooks.payChosen(std::move(units));
    };
    advanced.payShares = [this](std::size_t shares) {
        if (m_hooks.payShares)
            m_hooks.payShares(shares);
    };
    m_advancedFunctions = std::make_unique<TAdvancedFunctions>(std::move(advanced));
    QObject::connect(m_advanced, &QPushButton::clicked, m_panel, [this] { m_advancedFunctions->Start(); });
    QObject::connect(m_cashLater, &QPushButton::clicked, m_panel, [this] {
        if (m_hooks.cashUpLater)
            m_hooks.cashUpLater();
    });
    QObject::connect(m_cashNow, &QPushButton::clicked, m_panel, [this] {
        if (m_hooks.cashUpNow)
            m_hooks.cashUpNow();
    });
    QObject::connect(m_discard, &QPushButton::clicked, m_panel, [this] { DiscardChanges(); });
    QObject::connect(m_confirm, &QPushButton::clicked, m_panel, [this] { ConfirmChanges(); });
}

// Every call asks the tables again, so a change of the current table is followed without any
// cached reference.
ordlisttype& TSaleScreen::Order() const { return m_parts.tables->EditCurrentOrder(); }

// Builds this function's own transaction with blank lines removed, cuts out the chosen units, and
// prices that part with the same categories and VAT settings the receipt uses. The result is
// converted from cents to money.
double TSaleScreen::ChosenCost(const std::vector<std::size_t>& units) const
{
    std::unique_ptr<transrec> bill = CurrentTrans();
    RemoveBlank(bill->order.lines);
    const TReceiptContext context{&m_parts.sales->Categories(), VatSettingsOf(m_parts.settings->Record())};
    const TBillPart part = CutChosen(*bill, units, *context.categories,
                                     [&context](const transrec& sale) { return ReceiptTotals(sale, context).total; });
    return CentsToMoney(part.cents);
}

// The time is the network time when one is given, otherwise the local Now(). A user name is set
// only when the current user index is inside the user list, so a negative index gives none. The
// hook may then replace the whole input, as a running payment does with its fields.
std::unique_ptr<transrec> TSaleScreen::CurrentTrans() const
{
    TOrderTransInput input;
    input.now = m_parts.now ? m_parts.now() : Now();
    const int user = m_parts.users->CurrentUser();
    if (user >= 0 && user < static_cast<int>(m_parts.users->Users().size()))
        input.userName = m_parts.users->Users()[static_cast<std::size_t>(user)].name;
    if (m_hooks.orderTransInput)
        input = m_hooks.orderTransInput(input);
    return m_parts.tables->CurrentTrans(m_parts.settings->Record(), input);
}

QWidget* TSaleScreen::MessageArea() const { return m_orderList; }

// Clears what the last visit left: a leftover abort thread, reversals and table changes. BeginSale
// then starts the sale on the current order.
void TSaleScreen::Enter(TScreenCode /*previous*/)
{
    StopAbortThread();
    m_menuArea->show();
    m_menuArea->lower();
    m_reversed.clear();
    m_tableChanges.Clear();
    m_buttons->ResetScroll();
    m_buttons->ArrangeButtons(TArrangeMode::Full);
    BeginSale(*m_parts.sales, Order());
    // Through "none", so that the current category's panel shows again.
    const std::uint8_t current = m_parts.sales->currentCategory;
    m_buttons->ChangeMenu(kNoIndex);
    m_buttons->ChangeMenu(current);
    SetSalesMenuEnabled(true);
    m_parts.windows->ShowSalesPanel(m_panel, QSize(kSaleScreenWidth, kSaleScreenHeight), TMainWindowPlace::TopLeft);
    m_parts.windows->Clock().Start([this] { RefreshList(TScrollToEnd::No); });
    m_salesTimer.start(ScaledInterval(kSalesTimeoutMs));
    // An order waiting for payment runs the payment first; the discount move and the list drawing
    // then wait for its continuation, which the hook must call whether or not the sale was paid.
    if (Order().payPending && m_hooks.payPendingRun)
        m_hooks.payPendingRun([this] { ContinueEntering(); });
    else
        ContinueEntering();
}

void TSaleScreen::ContinueEntering()
{
    // Runs only once any pending payment is over, so the list first shows the order as the payment
    // left it.
    MoveDiscount(Order().lines);
    RefreshList(TScrollToEnd::Yes);
}

// Stops the timer, the abort thread and the clock, and hides the widgets before the order is
// touched. This way nothing can redraw or time out while the table is being closed.
bool TSaleScreen::Leave(TScreenCode /*target*/)
{
    m_salesTimer.stop();
    if (m_abort)
        m_abort->TerminateInto();
    m_parts.windows->Clock().Stop();
    m_menuArea->hide();
    m_buttons->DeArrangeButtons();
    if (QWidget* panel = m_buttons->ItemPanel(m_parts.sales->currentCategory))
        panel->hide();
    m_panel->hide();

    // Read before the order is changed, so the report at the end names the table that was left.
    const std::size_t table = m_parts.tables->CurrentIndex();
    RemoveBlank(Order().lines);
    m_parts.tables->NumberOrFreeTable(table);
    m_tableChanges.Clear();
    // Runs after the table is numbered. The order number is passed to the kitchen printing and
    // written back, so a number set there stays on the order.
    PrintKitchenTickets();
    // Set by a payment that saved the sale: the order is emptied and unowned, and the flag is
    // reset so the next visit starts clean.
    if (m_saleSaved) {
        ordlisttype& order = Order();
        order.lines.clear();
        order.owner = kNoOwner;
        order.orderNumber = 0;
        m_saleSaved = false;
    }

    // Shrinks the main window back to the 739×409 sign-in size and centres it on its screen's
    // available area.
    m_parts.mainWindow->resize(kSignInWindow);
    if (const QScreen* screen = m_parts.mainWindow->screen())
        m_parts.mainWindow->move(screen->availableGeometry().center() - m_parts.mainWindow->rect().center());
    m_parts.menuVersions->CheckLoadUpdate(m_parts.menuVersions->DefaultVersion(), TMakeDefault::No);
    m_parts.users->SignOutCurrentUser();
    MoveDiscount(Order().lines);
    if (m_hooks.reportOrder)
        m_hooks.reportOrder(table);
    return true;
}

// The tickets for what changed since the screen was entered; "Discard Changes" has put the
// snapshot back by now, so discarding prints nothing.
void TSaleScreen::PrintKitchenTickets()
{
    // before is a copy of the current transaction with only the order swapped for the snapshot
    // taken on entering. The tickets are therefore worked out from the order's change alone.
    const std::unique_ptr<transrec> now = CurrentTrans();
    transrec before = *now;
    before.order = m_parts.sales->orderSnapshot;
    TKitchenPrinting printing;
    printing.printer = m_parts.printer ? m_parts.printer() : nullptr;
    printing.options = m_parts.printerOptions;
    printing.output = m_parts.kitchenOutput;
    if (m_parts.kitchenDisplay)
        printing.display = [&](const std::vector<TKitchenTicket>& tickets) {
            return m_parts.kitchenDisplay(tickets, before, *now);
        };
    const TReceiptRenderer& renderer = m_parts.renderer();
    const TCategoryList& categories = m_parts.sales->Categories();
    const TVatSettings vat = VatSettingsOf(m_parts.settings->Record());
    printing.render = [&](const transrec& ticket, const std::string& title, TMergeLines merge) {
        return renderer.GetReceipt(ticket, {&categories, vat}, TReceiptOptions::KitchenTicket(title, merge));
    };
    std::uint32_t number = Order().orderNumber;
    PrintKitchen(before, *now, number, categories, *m_parts.categoryPrinters, printing);
    Order().orderNumber = number;
}

// The layout is emptied before rendering, so ListLayout describes only this drawing. The totals
// the renderer fills in become OrderTotal.
void TSaleScreen::RefreshList(TScrollToEnd scroll)
{
    const std::unique_ptr<transrec> transaction = CurrentTrans();
    TReceiptOptions options = TReceiptOptions::OrderList(Order().selectedLine);
    *m_listLayout = {};
    options.layout = m_listLayout.get();
    TReceiptTotals totals;
    const TReceiptRenderer& renderer = m_parts.renderer();
    QImage picture = renderer.GetReceipt(*transaction, {&m_parts.sales->Categories(), VatSettingsOf(m_parts.settings->Record())},
                                         options, &totals);
    m_orderTotal = totals.total;
    const int panelHeight = m_orderList->height();
    // A short picture is padded with white below it. For example, a 200-high receipt in the
    // 340-high list becomes a 340-high image with the receipt at its top.
    if (picture.height() < panelHeight) {
        // The picture is never shorter than the panel.
        QImage taller(picture.width(), panelHeight, QImage::Format_RGB32);
        taller.fill(Qt::white);
        QPainter(&taller).drawImage(0, 0, picture);
        picture = std::move(taller);
    }
    // Fitted after padding, so the scroll always measures a picture at least as tall as the panel.
    m_scroll.Fit(picture.height(), panelHeight, scroll);
    if (TOrderListScroll::ArrowsShown(picture.height(), panelHeight)) {
        // The arrows are painted on an RGB32 conversion of the picture, not on the renderer's own
        // format.
        picture = picture.convertToFormat(QImage::Format_RGB32);
        m_orderList->DrawArrows(picture, m_scroll.Offset(), m_scroll.UpPressed(), m_scroll.DownPressed());
    }
    m_orderList->setFont(renderer.Font());
    m_orderList->SetPicture(std::move(picture), m_scroll.Offset());
}

// The arrow test uses the picture now shown. Any other touch turns its y, the scroll offset and
// the row height into a row, and a touch outside every row leaves the selection as it was.
void TSaleScreen::OrderListPressed(QPoint position)
{
    const bool arrows = TOrderListScroll::ArrowsShown(m_orderList->Picture().height(), m_orderList->height());
    if (arrows && m_orderList->UpArrow().contains(position)) {
        m_scroll.PressUp();
    } else if (arrows && m_orderList->DownArrow().contains(position)) {
        m_scroll.PressDown();
    } else {
        const std::size_t rows = OrderListRowLines(Order().lines).size();
        if (const auto row = TouchedRow(position.y(), m_scroll.Offset(), m_parts.renderer().RowHeight(), rows))
            Order().selectedLine = *row;
    }
    RefreshList(TScrollToEnd::No);
}

// Renders the order list only to collect its text cells; the picture is thrown away.
TGetReceiptHandler TSaleScreen::ListCells() const
{
    TGetReceiptHandler cells;
    TReceiptOptions options = TReceiptOptions::OrderList(Order().selectedLine);
    options.cells = &cells;
    m_parts.renderer().GetReceipt(*CurrentTrans(), {&m_parts.sales->Categories(), VatSettingsOf(m_parts.settings->Record())},
                                  options);
    return cells;
}

// Rows are counted as the list draws them, so a row past the end changes nothing and draws
// nothing.
void TSaleScreen::SelectListRow(std::size_t row)
{
    if (row >= OrderListRowLines(Order().lines).size())
        return;
    Order().selectedLine = static_cast<std::uint16_t>(row);
    RefreshList(TScrollToEnd::No);
}

void TSaleScreen::OrderListReleased()
{
    m_scroll.Release();
    RefreshList(TScrollToEnd::No);
}

// The line is added and shown before the item is looked up. An item that cannot be found still
// stays in the order, only without switching to its extras.
void TSaleScreen::ItemTouched(int category, int item)
{
    AddItemLine(Order(), static_cast<std::uint8_t>(category), static_cast<std::uint8_t>(item));
    RefreshList(TScrollToEnd::Yes);
    const tmymenuitem* sold = m_parts.sales->FindItem(static_cast<std::size_t>(category), static_cast<std::size_t>(item));
    if (!sold)
        return;
    const std::uint8_t extras = m_parts.sales->FindExtraList(sold->extrasCategory);
    if (extras != kNoIndex)
        m_buttons->ChangeMenu(extras);
}

// A line already confirmed is refused with an alert, and the list is left undrawn because nothing
// changed.
void TSaleScreen::RemoveItem()
{
    if (RemoveSelectedLine(Order(), m_parts.sales->Categories()) == TRemoveResult::AlreadyConfirmed) {
        SMenAlert(kAlreadyConfirmed);
        return;
    }
    RefreshList(TScrollToEnd::No);
}

// The committing stock check runs first. On failure its callback holds the menu and redraws. On
// success the screen goes to sign-in, and Leave does the numbering, printing and reporting.
void TSaleScreen::ConfirmChanges()
{
    const bool served = CheckStockGood(*m_parts.stock, Order(), m_reversed, TStockCheck::Commit, [this] {
        HoldSalesMenuForAlert();
        RefreshList(TScrollToEnd::No);
    });
    if (served)
        m_parts.flow->ChangeScreen(TScreenCode::Login);
}

// Each table whose moves are undone is reported, and then the sale is discarded before the screen
// is left. Leave therefore prints kitchen tickets against an order already put back.
void TSaleScreen::DiscardChanges()
{
    for (const std::size_t table : m_tableChanges.Discard(*m_parts.tables, *m_parts.sales))
        if (m_hooks.reportOrder)
            m_hooks.reportOrder(table);
    DiscardSale(*m_parts.sales, Order());
    m_parts.flow->ChangeScreen(TScreenCode::Login);
}

void TSaleScreen::TableChanged(std::size_t table)
{
    // A table that has just been given items gets its order number, as on leaving it.
    m_parts.tables->NumberOrFreeTable(table);
    if (!m_hooks.reportOrder)
        return;
    m_hooks.reportOrder(table);
    ReportConfirmedOrder();
}

// Cuts the order at its first new-lines marker, reports it, then puts back every line. The marker
// and all lines after it are left out of the report; with no marker, find_if reaches the end and
// the whole order is reported.
void TSaleScreen::ReportConfirmedOrder()
{
    if (!m_hooks.reportOrder)
        return;
    ordlisttype& order = Order();
    const TOrderLines all = order.lines;
    const auto marker =
        std::find_if(order.lines.begin(), order.lines.end(), [](const tordlistitem& line) { return line.IsNewLinesMarker(); });
    order.lines.erase(marker, order.lines.end());
    m_hooks.reportOrder(m_parts.tables->CurrentIndex());
    order.lines = all;
}

// The order counts as confirmed only with no reversals and a new-lines marker as its last line.
// For example, [A, B, marker] is confirmed, while [A, marker, C] or an empty order is not.
bool TSaleScreen::HasUnconfirmedChanges() const
{
    const TOrderLines& lines = Order().lines;
    return !m_reversed.empty() || lines.empty() || !lines.back().IsNewLinesMarker();
}

// The rest becomes both the order and the snapshot, so the next leave sends no kitchen tickets for
// it. The marker appended after it makes HasUnconfirmedChanges false.
void TSaleScreen::PartPaid(const TOrderLines& rest)
{
    ordlisttype& order = Order();
    order.lines = rest;
    m_parts.sales->orderSnapshot.lines = rest;
    order.lines.push_back({kNewLinesMarker, 0, 0, {}});
    order.selectedLine = 0;
    m_tableChanges.Confirm();
    ReportConfirmedOrder();
}

// Asks for a whole number with no percent, capped at 1000 (an answer of 2500 gives 1000). Any
// outcome but Ok gives none.
std::optional<int> TSaleScreen::AskNumber(const std::string& title)
{
    TTouchKeypadOptions options;
    options.percentAllowed = false;
    options.decimalPoint = false;
    options.caption = title;
    const TTouchGetResult answer = TouchGet(title, nullptr, options);
    if (answer.outcome != TTouchOutcome::Ok)
        return std::nullopt;
    return static_cast<int>(std::min(answer.number, 1000.0));
}

void TSaleScreen::SetSalesMenuEnabled(bool enabled)
{
    // findChildren searches the whole panel tree, so this reaches the menu's item buttons as well
    // as Discount, "?" and the side buttons.
    for (QWidget* widget : m_panel->findChildren<QPushButton*>())
        widget->setEnabled(enabled);
}

void TSaleScreen::HoldSalesMenuForAlert()
{
    SetSalesMenuEnabled(SalesAlertText().empty());
}

// A disabled panel means a payment is running. Without the abandon hook, the timer simply starts
// again for another full interval.
void TSaleScreen::SalesTimeout()
{
    if (!m_panel->isEnabled() && !m_hooks.abandonPayment) {
        // A payment runs and stops no other terminal: its prompts wait for the customer.
        m_salesTimer.start(ScaledInterval(kSalesTimeoutMs));
        return;
    }
    // Any earlier abort thread is stopped before m_abort is replaced.
    StopAbortThread();
    // A payment that holds the write token is backed out of first (the order stays open with
    // its confirmed lines), which gives the token back; then the visit's changes are discarded.
    m_abort = new TSalesAbortThread(
        m_parts.mainWindow, m_hooks.abandonPayment, [this] {
            // The discard runs only if the screen is still the sale screen when the thread
            // finishes, so a visit that has already ended is left alone.
            if (m_parts.flow->CurrentScreen() == TScreenCode::Sales)
                DiscardChanges();
        });
    m_abort->Resume();
}

void TSaleScreen::StopAbortThread()
{
    if (m_abort)
        VCLSyncTerminate(m_abort);
}

bool TSaleScreen::KeyDown(int key, std::uint32_t nativeKey)
{
    // Keys are ignored while the panel is hidden or Discard is off, which is when the menu is held
    // for an alert or a payment. True means the key was used.
    if (!m_panel->isVisible() || !m_discard->isEnabled())
        return false;
    const tsmen& sales = *m_parts.sales;
    switch (OrderScreenShortcut(key, nativeKey)) {
    case TOrderShortcut::NextCategory: {
        // The column shows no extras categories, so neither does the key.
        const std::size_t count = sales.CategoryCount();
        // Walks forward from the current category, wrapping round, and skips extras categories.
        // For example, with 5 categories, the current one at 3 and 4 an extras category, the key
        // selects 0. When every category is extras nothing changes, and with none the loop never
        // runs, so there is no modulo by zero.
        for (std::size_t step = 1; step <= count; ++step) {
            const std::size_t next = (sales.currentCategory + step) % count;
            if (!sales.Category(next).IsExtras()) {
                m_buttons->ChangeMenu(static_cast<std::uint8_t>(next));
                break;
            }
        }
        return true;
    }
    case TOrderShortcut::CloseProgram:
        if (m_parts.closeProgram)
            m_parts.closeProgram();
        return true;
    case TOrderShortcut::AddItem:
        // Adds the highlighted item only when both the category and the item index are in range.
        if (sales.currentCategory < sales.CategoryCount()) {
            const std::uint8_t item = sales.Category(sales.currentCategory).highlightedItem;
            if (item < sales.Category(sales.currentCategory).items.size())
                ItemTouched(sales.currentCategory, item);
        }
        return true;
    case TOrderShortcut::RemoveLine:
        RemoveItem();
        return true;
    case TOrderShortcut::CashUp:
        if (m_hooks.cashUpNow)
            m_hooks.cashUpNow();
        return true;
    case TOrderShortcut::None:
        break;
    }
    return false;
}

} // namespace zentova
