// The transaction histories in the running terminal: reached from the main menu's listings,
// the day's transactions listed, previewed, reprinted with their own menu and reversed, and the
// file and the stock changed only with "Save".
#include "payment_steps.h"
#include "recording_printer.h"
#include "sales_road.h"
#include "settings_file.h"

#include "printing/receipt_renderer.h"
#include "net/net_key.h"
#include "net/net_set_server.h"
#include "net/sync_messages.h"
#include "net/terminal_network.h"
#include "sales/menu_versions.h"
#include "sales/sales_state.h"
#include "sales/transaction_file.h"
#include "sales/transaction_history.h"
#include "sales/ui/history_screen.h"
#include "sales/ui/transaction_listings_screen.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/loading_window.h"
#include "shell/ui/main_window.h"
#include "shell/version_info.h"
#include "stock/materials.h"
#include "stock/stock_messages.h"
#include "stock/stock_table.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace zentova {
namespace {

using testing::TRecordingPrinter;
using testing::TTerminalFixture;
using testing::TTerminalSetup;
using testing::UsersFile;

// Collects column 2 of each top-level row, in list order. The tests expect that column to read one
// above the stored number: stored sales 2 and 3 list as "3" and "4".
std::vector<std::string> ListedIds(const THistoryScreen& screen)
{
    std::vector<std::string> ids;
    for (int row = 0; row < screen.List()->topLevelItemCount(); ++row)
        ids.push_back(screen.List()->topLevelItem(row)->text(2).toStdString());
    return ids;
}

// Reads the sales file "DAT" from disk each time, so it shows what the history screen actually
// wrote rather than its in-memory list.
std::vector<std::uint32_t> StoredNumbers()
{
    std::vector<std::uint32_t> numbers;
    for (const auto& record : ReadTransArray("DAT"))
        numbers.push_back(record.number);
    return numbers;
}

// Every pixel with red, green and blue alike.
bool IsGrey(const QImage& picture)
{
    // Returns false at the first pixel whose channels differ; an image with no pixels counts as
    // grey, because neither loop runs.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel))
                return false;
        }
    return true;
}

// The frame window's title names the screen being shown, so it is how the tests tell which history
// opened.
QString FrameTitle(const TTerminalFixture& terminal) { return terminal.Main().FrameWindow()->windowTitle(); }

// Walks from the main menu to the listings and into each history. Only the sales history shows
// reversal and save controls; the two purchase histories show the purchase button instead.
TEST(HistoryScreenTest, TransactionListingsOpenEachHistory)
{
    TTerminalFixture terminal(TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}})));
    terminal.Press("mptraarea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Reptra);
    EXPECT_EQ(FrameTitle(terminal), "Transaction History");
    // Every history is available, the purchase histories too.
    for (const char* name : {"reptransarea", "repordersarea", "repreceivedarea"})
        EXPECT_TRUE(terminal.FindWidget(name)->isEnabled()) << name;
    // A link image that has any coloured pixel is taken to be shown as available, not greyed out.
    for (const char* name : {"reptransimg", "repordersimg", "repreceivedimg"})
        EXPECT_FALSE(IsGrey(terminal.Find<QLabel>(name)->pixmap().toImage())) << name;
    terminal.Press("reptransarea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::View);
    EXPECT_EQ(FrameTitle(terminal), "Sales Transaction History");
    terminal.Press("vfinishbtn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);

    // The same history screen serves all three histories, so one panel pointer is enough for the
    // whole loop. isVisibleTo(panel) judges each control relative to that panel alone.
    const QWidget* panel = terminal.Main().HistoryScreen().Panel();
    const struct {
        const char* link;
        const char* caption;
        bool sales;
    } cases[] = {
        {"reptransarea", "Sales Transaction History", true},
        {"repordersarea", "Purchase Orders Transaction History", false},
        {"repreceivedarea", "Goods Received Notes Transaction History", false},
    };
    for (const auto& test : cases) {
        terminal.Press("mptraarea");
        terminal.Press(test.link);
        ASSERT_EQ(terminal.Screen(), TScreenCode::View) << test.link;
        EXPECT_EQ(FrameTitle(terminal), test.caption);
        EXPECT_EQ(terminal.FindWidget("vdelbtn")->isVisibleTo(panel), test.sales) << test.link;
        EXPECT_EQ(terminal.FindWidget("vsavearea")->isVisibleTo(panel), test.sales) << test.link;
        EXPECT_EQ(terminal.FindWidget("vpurchasebtn")->isVisibleTo(panel), !test.sales) << test.link;
        terminal.Press("vfinishbtn");
        EXPECT_EQ(terminal.Screen(), TScreenCode::Main) << test.link;
    }
}

// Starts with 4004 sales: 3999 two days ago, 3 yesterday, 2 today. Widening the period past 4000
// asks a question. "No" stops the listing at the end of the day that holds the 4001st sale. "Yes"
// lists everything.
TEST(HistoryScreenTest, MoreThan4000TransactionsAskAndNoEndsThePeriodEarlier)
{
    TTerminalFixture terminal(TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}})));
    // 3999 sales two days ago, 3 yesterday, 2 today.
    TTransArray sales;
    std::uint32_t number = 0;
    // The numbers run on across the days, so records 1 to 4004 are stored in date order.
    for (const auto& [daysAgo, count] : {std::pair{2, 3999}, std::pair{1, 3}, std::pair{0, 2}})
        for (int sale = 0; sale < count; ++sale) {
            transrec record;
            // Each record is put half a day after the start of its day, so it falls inside the day
            // rather than on its edge.
            record.dateTime = Date() - daysAgo + 0.5;
            record.number = ++number;
            sales.Add(record);
        }
    WriteTransArray(sales, "DAT", number);
    terminal.Press("mptraarea");
    terminal.Press("reptransarea");
    THistoryScreen& screen = terminal.Main().HistoryScreen();
    // Opening lists only today's period, so it shows the 2 sales of today.
    EXPECT_EQ(screen.List()->topLevelItemCount(), 2);

    const QDate today = QDate::currentDate();
    // The answer is queued before the date change that asks the question. AnswersLeft being false
    // then proves the question was actually asked.
    terminal.Answer("No");
    terminal.Find<QDateEdit>("vstartbox")->setDate(today.addDays(-2));
    EXPECT_FALSE(terminal.AnswersLeft());
    ASSERT_FALSE(terminal.Dialogs().empty());
    EXPECT_EQ(terminal.Dialogs().back().Title, "User Input Required");
    // The 4001st is the second sale of yesterday: yesterday is listed whole, today not.
    EXPECT_EQ(screen.List()->topLevelItemCount(), 4002);
    // With "No", the end date is pulled back to yesterday, so the list holds 3999 + 3 = 4002
    // sales.
    EXPECT_EQ(terminal.Find<QDateEdit>("vendbox")->date(), today.addDays(-1));

    // With "Yes", extending the end to today lists all 4004 sales.
    terminal.Answer("Yes");
    terminal.Find<QDateEdit>("vendbox")->setDate(today);
    EXPECT_FALSE(terminal.AnswersLeft());
    EXPECT_EQ(screen.List()->topLevelItemCount(), 4004);
}

// Records the bar's value and maximum, and whether the bar and the loading animation were visible,
// at every valueChanged. Reading 3000 sales must count up to 3000. Saving after one reversal must
// count down to 0 out of 2999.
TEST(HistoryScreenTest, ALongFileShowsTheProgressBarAndTheLoadingAnimationWhileItIsReadAndSaved)
{
    TTerminalFixture terminal(TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}})));
    constexpr int kSales = 3000;
    TTransArray sales;
    for (std::uint32_t number = 1; number <= kSales; ++number) {
        transrec record;
        record.dateTime = Date() + 0.5;
        record.number = number;
        sales.Add(record);
    }
    WriteTransArray(sales, "DAT", kSales);

    // What the staff see at every step of the bar.
    struct TSeen {
        int value;
        int maximum;
        bool barShown;
        bool loadingShown;
    };
    std::vector<TSeen> seen;
    THistoryScreen& screen = terminal.Main().HistoryScreen();
    QProgressBar* bar = screen.ProgressBar();
    const TLoadingWindow* loading = terminal.Main().LoadingWindow();
    ASSERT_NE(loading, nullptr);
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        seen.push_back({value, bar->maximum(), bar->isVisible(), loading->IsLoading()});
    });
    // Checks that every step from `from` onward had both the bar and the loading animation
    // visible. The range is empty when `from` equals the size, which would pass trivially, so the
    // size is asserted before each call.
    const auto allShown = [&](std::size_t from) {
        return std::all_of(seen.begin() + static_cast<std::ptrdiff_t>(from), seen.end(),
                           [](const TSeen& step) { return step.barShown && step.loadingShown; });
    };

    terminal.Press("mptraarea");
    terminal.Press("reptransarea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::View);
    // Reading counts up to the file's records.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(allShown(0));
    EXPECT_LT(seen.front().value, seen.back().value);
    EXPECT_EQ(seen.back().value, kSales);
    EXPECT_EQ(seen.back().maximum, kSales);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(loading->IsLoading());
    EXPECT_EQ(screen.List()->topLevelItemCount(), kSales);

    // Saving after a reversal counts down to none left.
    const std::size_t savingFrom = seen.size();
    // Selects the first row, reverses it, and queues "Save" for the question asked on leaving with
    // changes.
    screen.List()->setCurrentItem(screen.List()->topLevelItem(0));
    terminal.Press("vdelbtn");
    terminal.Answer("Save");
    terminal.Press("vsavearea");
    ASSERT_GE(seen.size(), savingFrom + 2);
    EXPECT_TRUE(allShown(savingFrom));
    EXPECT_GT(seen[savingFrom].value, seen.back().value);
    EXPECT_EQ(seen.back().value, 0);
    // The maximum is the 2999 records left after the reversal, and the countdown ends at 0.
    EXPECT_EQ(seen.back().maximum, kSales - 1);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(loading->IsLoading());
    EXPECT_EQ(ReadTransArray("DAT").size(), static_cast<std::size_t>(kSales - 1));
}

// A sale of Ann's appended to the sales file.
void AddSale(std::uint32_t number, TDateTime when)
{
    // The sale is written straight into the file rather than through the screen. Called while a
    // history is open, it stands for a sale appended by another terminal.
    transrec sale;
    sale.dateTime = when;
    sale.number = number;
    sale.user = "Ann";
    AddTransDirect(sale, "DAT", number);
}

// The terminal's sales history, entered.
THistoryScreen& OpenSalesHistory(TTerminalFixture& terminal)
{
    // Opens the history directly, without going through the menu presses. It uses EXPECT because a
    // reference must still be returned.
    THistoryScreen& screen = terminal.Main().HistoryScreen();
    screen.Open("DAT", kSalesHistoryCaption);
    EXPECT_TRUE(terminal.Main().ChangeScreen(TScreenCode::View));
    return screen;
}

// Sale 1 is 400 days old, so only sales 2 and 3 are listed. A reversal followed by "Don't Save"
// must leave the file as it was. A reversal followed by "Save" removes only the reversed sale and
// keeps the unlisted old one.
TEST(HistoryScreenTest, ReversalsReachTheFileOnlyWithSave)
{
    TTerminalFixture terminal(TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}})));
    // Two sales of today and one of long ago, beyond the listed day.
    AddSale(1, Now() - 400);
    AddSale(2, Now());
    AddSale(3, Now());
    THistoryScreen& screen = terminal.Main().HistoryScreen();
    screen.Open("DAT", kSalesHistoryCaption);
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::View));
    EXPECT_EQ(ListedIds(screen), (std::vector<std::string>{"3", "4"}));

    screen.List()->setCurrentItem(screen.List()->topLevelItem(0));
    // The preview waits until it is closed: look at it and close it with its own close control
    // (a kiosk has no window manager to close it).
    bool previewed = false;
    bool closedByItsButton = false;
    // The preview blocks the press until it is closed, so this zero-delay timer runs inside that
    // wait. It finds the visible preview window, records its title and close button, and clicks
    // the button so the press returns.
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "documentpreview" && window->isVisible()) {
                previewed = window->windowTitle() == "Preview For Receipt 3";
                if (auto* close = window->findChild<QPushButton*>("documentpreviewclosebtn")) {
                    closedByItsButton = close->isVisible() && close->text() == "Close";
                    QTest::mouseClick(close, Qt::LeftButton);
                }
            }
    });
    terminal.Press("vprevbtn");
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(closedByItsButton);

    // The selected first row is sale 2, listed as "3". Reversing it leaves only "4" listed and
    // marks the screen modified.
    terminal.Press("vdelbtn");
    EXPECT_EQ(ListedIds(screen), (std::vector<std::string>{"4"}));
    EXPECT_TRUE(screen.Modified());
    terminal.Press("vdontsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(StoredNumbers(), (std::vector<std::uint32_t>{1, 2, 3}));

    // Re-entering the view lists both sales again from the file, so row 1 is now sale 3 (listed
    // "4").
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::View));
    screen.List()->setCurrentItem(screen.List()->topLevelItem(1));
    terminal.Press("vdelbtn");
    EXPECT_EQ(ListedIds(screen), (std::vector<std::string>{"3"}));
    // Going back to the main menu with changes asks once more, as every master file does.
    terminal.Answer("Save");
    terminal.Press("vsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    // The sale of long ago is outside the listed day but stays in the file.
    EXPECT_EQ(StoredNumbers(), (std::vector<std::uint32_t>{1, 2}));
}

// Sales other terminals append while the history is open stay when it is left, by "Finish" (which
// saves too) as by "Save" after a reversal; the reversed sale stays gone.
TEST(HistoryScreenTest, LeavingKeepsTheSalesAppendedMeanwhile)
{
    // Sale 3 is added after the screen opened. "Finish" must not overwrite the file with the
    // screen's older copy, so 1, 2 and 3 all remain. The second round does the same with "Save"
    // after reversing sale 2.
    TTerminalFixture terminal(TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}})));
    AddSale(1, Now());
    AddSale(2, Now());
    THistoryScreen& screen = OpenSalesHistory(terminal);
    AddSale(3, Now());
    terminal.Press("vfinishbtn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(StoredNumbers(), (std::vector<std::uint32_t>{1, 2, 3}));

    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::View));
    screen.List()->setCurrentItem(screen.List()->topLevelItem(1));
    // The list holds sales 1, 2 and 3 (shown as "2", "3" and "4"). Row 1 is sale 2, so "2" and "4"
    // remain listed.
    terminal.Press("vdelbtn");
    EXPECT_EQ(ListedIds(screen), (std::vector<std::string>{"2", "4"}));
    AddSale(4, Now());
    terminal.Answer("Save");
    terminal.Press("vsavearea");
    EXPECT_EQ(StoredNumbers(), (std::vector<std::uint32_t>{1, 3, 4}));
}

// Delete reverses a sale only when the key is pressed on the list. The same key on the start-date
// box leaves the list alone. The test leaves with "Don't Save", so the file is untouched.
TEST(HistoryScreenTest, DeleteOnTheListReversesTheSelectedSale)
{
    TTerminalFixture terminal(TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}})));
    AddSale(1, Now());
    AddSale(2, Now());
    THistoryScreen& screen = terminal.Main().HistoryScreen();
    screen.Open("DAT", kSalesHistoryCaption);
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::View));
    screen.List()->setCurrentItem(screen.List()->topLevelItem(0));
    screen.List()->setFocus();
    QTest::keyClick(screen.List(), Qt::Key_Delete);
    EXPECT_EQ(ListedIds(screen), (std::vector<std::string>{"3"}));
    EXPECT_TRUE(screen.Modified());
    // Elsewhere on the screen the key is not a reversal.
    auto* startDate = terminal.Find("vstartbox");
    startDate->setFocus();
    screen.List()->setCurrentItem(screen.List()->topLevelItem(0));
    QTest::keyClick(startDate, Qt::Key_Delete);
    EXPECT_EQ(ListedIds(screen), (std::vector<std::string>{"3"}));
    terminal.Press("vdontsavearea");
}

// A terminal whose menu has a pie made with half a unit of flour, saved as a version of its
// own, ten units of flour in stock and one sale of two pies made today.
class THistoryStockTest : public ::testing::Test {
protected:
    // Takes a setup so that a subclass can pass in a network client setup; the Ann user is added
    // to whatever setup arrives.
    explicit THistoryStockTest(TTerminalSetup setup = {})
        : terminal(std::move(setup.WithData("USR", UsersFile({{"Ann", 111}}))))
    {
        tsmen& menus = terminal.Main().Sales();
        menus.AddMenu("Mains", TCategoryKind::Normal, 0);
        menus.AddItem(0, {8, "Pie", {InventoryMaterial("Flour", 0, 0.5, 6)}, "None"});
        // The menu is saved as a version before the sale is written, so the sale's menuVersion
        // refers to a stored version.
        saleVersion = SaveMenuVersion();
        stockrec flour;
        flour.Name = "Flour";
        flour.UnitIndex = 6;
        flour.Batches = {{10, 1.0, 1.0}};
        terminal.Main().Stock().MutableItems() = {flour};
        // Saving the stock file with the 10 units lets tests compare it byte for byte after a
        // "Don't Save".
        terminal.Main().Stock().RefreshStock();
        terminal.Main().Stock().SaveStock("SCN");
        transrec sale;
        sale.dateTime = Now();
        sale.number = 1;
        sale.user = "Ann";
        sale.menuVersion = saleVersion;
        // Two lines of the pie give a reversal 2 × 0.5 = 1 unit of flour back, taking it from 10
        // to 11.
        sale.order.lines = {{0, 0, 0, {}}, {0, 0, 0, {}}};
        AddTransDirect(sale, "DAT", 1);
        // The main window is given a pointer to the member printer. The destructor clears it
        // before the members are destroyed.
        terminal.Main().SetDocumentPrinter(&printer);
    }
    ~THistoryStockTest() override { terminal.Main().SetDocumentPrinter(nullptr); }

    // Edits and then saves the menus as a listed version. The sales menu's currentVersion
    // afterwards is the newly saved version, which is returned.
    std::uint32_t SaveMenuVersion()
    {
        terminal.Main().MenuVersions().EditMenus();
        terminal.Main().MenuVersions().SaveMenus(TListVersions::Yes, Now());
        return terminal.Main().Sales().currentVersion;
    }
    // Uses the real menu presses. It asserts that exactly the fixture's one sale is listed and
    // selects it for the buttons that follow.
    void OpenSalesHistory()
    {
        terminal.Press("mptraarea");
        terminal.Press("reptransarea");
        THistoryScreen& screen = terminal.Main().HistoryScreen();
        ASSERT_EQ(screen.List()->topLevelItemCount(), 1);
        screen.List()->setCurrentItem(screen.List()->topLevelItem(0));
    }
    // Reads the first batch of the first stock item in memory, not in the file.
    double Flour() const { return terminal.Main().Stock().Items().at(0).Batches.at(0).Quantity; }

    // Declared before terminal, so the printer is built before the terminal and outlives it.
    TRecordingPrinter printer;
    TTerminalFixture terminal;
    std::uint32_t saleVersion = 0;
};

// A reversal changes the stock in memory at once. "Don't Save" must undo that and leave both files
// byte-equal to what they were. "Save" empties the sales file and stores 11 units.
TEST_F(THistoryStockTest, AReversedSaleGivesItsStockBackOnlyWithSave)
{
    const std::string storedStock = terminal.ReadData("SCN");
    const std::string storedSales = terminal.ReadData("DAT");
    OpenSalesHistory();
    terminal.Press("vdelbtn");
    EXPECT_EQ(Flour(), 11);
    terminal.Press("vdontsavearea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(Flour(), 10);
    EXPECT_EQ(terminal.ReadData("SCN"), storedStock);
    EXPECT_EQ(terminal.ReadData("DAT"), storedSales);

    OpenSalesHistory();
    terminal.Press("vdelbtn");
    terminal.Answer("Save");
    terminal.Press("vsavearea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_TRUE(StoredNumbers().empty());
    // Reloading from "SCN" shows that the saved file, not only memory, carries the returned flour.
    terminal.Main().Stock().LoadStock("SCN");
    EXPECT_EQ(Flour(), 11);
}

// Confirming the pie at table 1 takes 0.5 units in memory only, leaving 9.5. The reversal adds 1,
// giving 10.5. "Don't Save" must take back only that 1 and keep the confirmed pie's deduction, not
// fall back to the file's 10.
TEST_F(THistoryStockTest, DontSaveKeepsTheStockThatAConfirmedOrderTook)
{
    // A pie confirmed at table 1 and not paid yet: its flour is taken in memory only.
    ASSERT_TRUE(testing::SignInToTables(terminal, 0));
    terminal.Press("tabtable1btn");
    terminal.Press("Pie");
    terminal.Press("salconfirmbtn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    EXPECT_EQ(Flour(), 9.5);
    // Each screen change waits for the flow's change lock to clear before the next one.
    ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Main));
    ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));

    OpenSalesHistory();
    terminal.Press("vdelbtn");
    EXPECT_EQ(Flour(), 10.5);
    terminal.Press("vdontsavearea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(Flour(), 9.5) << "the confirmed pie's flour came back";
    EXPECT_EQ(terminal.Main().Stock().InventoryList().rowCount(), 1);
    EXPECT_EQ(terminal.Main().Tables().Order(0).lines.size(), 1u);
}

// The far end of a client's link: a bare server on a free port that adds up the stock updates
// the client sends for the flour's first batch.
class TStockUpdateServer {
protected:
    // A 5 ms timer keeps serving, so write requests are answered even while the client sits in a
    // wait of its own.
    TStockUpdateServer()
    {
        QObject::connect(&m_serving, &QTimer::timeout, [this] { Serve(); });
        m_serving.start(5);
    }
    double FlourSentToServer()
    {
        // Drains the packets that arrived since the last tick, so the total includes them.
        Serve();
        return m_flourSent;
    }
    // The write requests granted and the grants given back.
    int Grants() const { return m_grants; }
    int Releases() const { return m_releases; }
    TTerminalSetup ClientSetup() const
    {
        TTerminalSetup setup;
        setup.WithArguments({"client"}).WithData(
            "CFG", testing::SettingsFile([](TSettingsRecord& record) { record.serverHostName = "127.0.0.1"; }));
        setup.NetworkLink = true;
        // The server was built with port 0, so the client is given the port it actually got.
        setup.NetworkPort = m_server.Port();
        return setup;
    }

private:
    // Counts the flour the client's stock updates move, and grants a write request at once, as
    // a server whose write token is free.
    void Serve()
    {
        TSocket from{};
        // PopPacket returns an empty packet once nothing is waiting, which ends the loop.
        for (std::string packet = m_server.PopPacket(from); !packet.empty(); packet = m_server.PopPacket(from)) {
            if (MessageCode(packet) == TNetCode::RequestWrite) {
                ++m_grants;
                // Sending the request straight back to its sender is the grant.
                m_server.PushPacket(packet, from);
            } else if (MessageCode(packet) == TNetCode::ConfirmWrite) {
                ++m_releases;
            }
            // Each update for stock index 0 adds its first batch's quantity. A reversal then sends
            // +1 and its undo sends -1, so the running total goes 1 and then 0.
            const auto message = DecodeStockMessage(packet);
            if (message && message->kind == kStockUpdateMessage && message->index == 0 && !message->batches.empty())
                m_flourSent += message->batches[0].Quantity;
        }
    }

    TNetSetServer m_server{0, NetKey(ProgramVersionInfo().FileVersion), nullptr};
    QTimer m_serving;
    double m_flourSent = 0;
    int m_grants = 0;
    int m_releases = 0;
};

// The same terminal as a network client of that server (the server end comes up first).
class THistoryStockClientTest : protected TStockUpdateServer, public THistoryStockTest {
protected:
    // TStockUpdateServer is listed first among the bases, so it is built first. Its port therefore
    // exists when ClientSetup() is called here.
    THistoryStockClientTest() : THistoryStockTest(ClientSetup()) {}
};

// Neither the unsaved reversal nor its undo asks for the write token. Saving asks exactly once,
// gives the token back, and leaves the server's total at 1.
TEST_F(THistoryStockClientTest, AReversalLeftUnsavedIsTakenBackOnTheServer)
{
    ASSERT_TRUE(terminal.Main().Network().Sync().IsClient());
    OpenSalesHistory();
    terminal.Press("vdelbtn");
    EXPECT_EQ(Flour(), 11);
    ASSERT_TRUE(terminal.WaitUntil([&] { return FlourSentToServer() == 1; })) << FlourSentToServer();
    terminal.Press("vdontsavearea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(Flour(), 10);
    EXPECT_TRUE(terminal.WaitUntil([&] { return FlourSentToServer() == 0; })) << FlourSentToServer();

    // Saved, the reversal stands on the server too; the file was rewritten holding the token.
    EXPECT_EQ(Grants(), 0);
    OpenSalesHistory();
    terminal.Press("vdelbtn");
    terminal.Answer("Save");
    terminal.Press("vsavearea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(Grants(), 1);
    EXPECT_TRUE(terminal.WaitUntil([&] { return Releases() == 1; }));
    EXPECT_EQ(Flour(), 11);
    ASSERT_TRUE(terminal.WaitUntil([&] { return FlourSentToServer() == 1; })) << FlourSentToServer();
    // A WaitUntil that must time out after 300 ms shows that no later update changes the total.
    EXPECT_FALSE(terminal.WaitUntil([&] { return FlourSentToServer() != 1; }, 300)) << FlourSentToServer();
}

// The fixture's sale is on version 1. The paid sale is on version 2 at 9.00, and version 3 at
// 10.00 is then saved and becomes the settings' menu version, in memory and in the config file.
// Reprinting the paid sale must use version 2 and still leave version 3 loaded.
TEST_F(THistoryStockTest, ASaleRungUpOnVersionTwoAfterVersionThreeWasSavedReprintsWithTwo)
{
    // Version 2 sells the pie at 9.00; the sale is paid on it.
    terminal.Main().Sales().EditCategory(0).items[0].price = 9;
    const std::uint32_t rungUpOn = SaveMenuVersion();
    // With the gratuity prompt off, paying needs only the two keypads driven below: the amount
    // tendered and the cash-up confirmation.
    terminal.Main().Settings().Record().gratuityPromptCashUpNow = false;
    terminal.Main().Tables().SetTransactionCounter(1);
    ASSERT_TRUE(testing::SignInToTables(terminal, 0));
    terminal.Press("tabtable1btn");
    terminal.Press("Pie");
    // The payment starts from the cash-now button. The keypads are answered in order: 9 tendered,
    // then confirm.
    ASSERT_TRUE(testing::DrivePayment(terminal, terminal.Main().Payment(),
                                      {testing::Keypad(TKeypadPicture::AmountTendered, {"9", "Y"}),
                                       testing::Keypad(TKeypadPicture::ConfirmCashup, {"Y"})},
                                      [&] { terminal.Press("salcashnowbtn"); }));
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);

    // Version 3 sells it at 10.00; saving it makes it the settings' menu version.
    terminal.Main().Sales().EditCategory(0).items[0].price = 10;
    const std::uint32_t newest = SaveMenuVersion();
    ASSERT_EQ(newest, rungUpOn + 1);
    EXPECT_EQ(terminal.Main().Settings().Record().menuVersion, static_cast<std::int32_t>(newest));
    TSettings reread;
    reread.LoadCfg();
    EXPECT_EQ(reread.Record().menuVersion, static_cast<std::int32_t>(newest));

    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(sales[1].menuVersion, rungUpOn);

    // Reprinted from the history, the sale shows the pie at 9.00.
    ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Main));
    ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
    terminal.Press("mptraarea");
    terminal.Press("reptransarea");
    THistoryScreen& screen = terminal.Main().HistoryScreen();
    // The fixture's sale and the paid sale are listed as "2" and "3", so row 1 is the sale paid on
    // version 2.
    ASSERT_EQ(ListedIds(screen), (std::vector<std::string>{"2", "3"}));
    screen.List()->setCurrentItem(screen.List()->topLevelItem(1));
    const std::size_t printed = printer.prints.size();
    terminal.Press("vprintbtn");
    ASSERT_EQ(printer.prints.size(), printed + 1);
    EXPECT_EQ(printer.Titles().back(), "Receipt 3 on Till");
    EXPECT_EQ(terminal.Main().Sales().currentVersion, newest);
    // Loads version 2 without making it the default, so the expected receipt is rendered with the
    // sale's menu. The layout records its rows for the check below.
    terminal.Main().MenuVersions().CheckLoadUpdate(rungUpOn, TMakeDefault::No);
    TReceiptLayout layout;
    TReceiptOptions options = TReceiptOptions::PrintedReceipt();
    options.layout = &layout;
    EXPECT_EQ(printer.prints.back().picture,
              terminal.Main().ReceiptRenderer().GetReceipt(sales[1], terminal.Main().ReceiptContext(), options));
    // A negative row means there is no "Tot" row, so it is ruled out before the row is read.
    const int total = layout.RowOf("Tot");
    ASSERT_GE(total, 0);
    std::vector<std::string> totalRow;
    for (const TReceiptText& text : layout.Row(total))
        totalRow.push_back(text.text);
    EXPECT_NE(std::find(totalRow.begin(), totalRow.end(), "9.00"), totalRow.end()) << "the row shows 9.00";
    terminal.Press("vfinishbtn");
}

// Renaming the pie and saving gives a newer version. The print must match a receipt rendered with
// the sale's version and differ from one rendered with the newest, which must still be loaded once
// printing is done.
TEST_F(THistoryStockTest, AReprintUsesTheMenuOfTheSale)
{
    terminal.Main().Sales().EditCategory(0).items[0].caption = "Apple Pie";
    const std::uint32_t newVersion = SaveMenuVersion();
    ASSERT_NE(newVersion, saleVersion);
    OpenSalesHistory();
    terminal.Press("vprintbtn");
    // The fixture's stored sale 1 is printed as receipt 2, matching its listed id.
    ASSERT_EQ(printer.Titles(), std::vector<std::string>{"Receipt 2 on Till"});
    // The newest menu is back once printed.
    EXPECT_EQ(terminal.Main().Sales().currentVersion, newVersion);
    EXPECT_EQ(terminal.Main().Sales().Category(0).items[0].caption, "Apple Pie");

    const transrec sale = ReadTransArray("DAT")[0];
    const auto render = [&] {
        return terminal.Main().ReceiptRenderer().GetReceipt(sale, terminal.Main().ReceiptContext(),
                                                            TReceiptOptions::PrintedReceipt());
    };
    EXPECT_NE(printer.prints[0].picture, render());
    terminal.Main().MenuVersions().CheckLoadUpdate(saleVersion, TMakeDefault::No);
    EXPECT_EQ(printer.prints[0].picture, render());
}

} // namespace
} // namespace zentova
