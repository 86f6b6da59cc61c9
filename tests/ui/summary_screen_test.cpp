// The summary screen in the running terminal: reached from the main menu's "Reports", its
// period and choices, "Generate" writing the workbook that is shown or saved, and "Done".
#include "../reports/reports_fixture.h"
#include "terminal_fixture.h"
#include "reports/ui/summary_screen.h"
#include "shell/screen_flow.h"
#include "shell/ui/main_window.h"
#include "stock/stock_table.h"
#include "sales/transaction_file.h"
#include "store/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace zentova {
namespace {

using testing::Category;
using testing::Line;
using testing::MenuItem;
using testing::ReadXlsx;
using testing::Sale;
using testing::TReadWorkbook;
using testing::TTerminalFixture;
using testing::TTerminalSetup;

// The documents folder of the desktop, pointed at a private folder for the test's terminal.
class TPrivateDocuments {
public:
    TPrivateDocuments()
    {
        m_previous = qgetenv("XDG_CONFIG_HOME");
        std::ofstream(m_config.path().toStdString() + "/user-dirs.dirs")
            << "XDG_DOCUMENTS_DIR=\"" << Folder() << "\"\n";
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    ~TPrivateDocuments() { qputenv("XDG_CONFIG_HOME", m_previous); }
    std::string Folder() const { return m_documents.path().toStdString(); }

private:
    QTemporaryDir m_config;
    QTemporaryDir m_documents;
    QByteArray m_previous;
};

// Inventory, Reports and Setup: "Reports" is the second button.
TTerminalSetup ReportsTerminal()
{
    return TTerminalSetup().WithModules(std::string("\0\0\1\0\1\0\1", 7));
}

void WriteShop(TTerminalFixture& terminal)
{
    const TDateTime today = Date();
    TFileChannel menus;
    menus.OpenRewrite(DynCompat(kMenuFileCode));
    const std::uint32_t highest = 1;
    menus.Write(&highest, sizeof highest);
    WriteMenuBlock(menus, 1, today - 30,
                   {Category("Mains", {MenuItem("Pie", 5, {{"Flour", 0.2, 1}}), MenuItem("Soup", 3)})});
    menus.Close();
    testing::WriteTransactions("DAT", {Sale(today + 0.5, 1, {Line(0, 0, {{0.2}})}, "Cash"),
                                       Sale(today + 0.6, 1, {Line(0, 1)}, "Card", 0.5)});
    terminal.Main().Stock().MutableItems() = {testing::StockItem("Flour", 1, {{3, 1.10, today - 2}})};
}

TEST(SummaryScreenTest, ReportsModuleGeneratesTheChosenReport)
{
    TPrivateDocuments documents;
    TTerminalFixture terminal(ReportsTerminal());
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    WriteShop(terminal);

    terminal.Press("bmlab1area");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sum);
    TSummaryScreen& screen = terminal.Main().SummaryScreen();
    TSummaryPanel* panel = screen.Panel();
    EXPECT_EQ(panel->window()->windowTitle(), "Zentova Summary Viewer");
    ASSERT_NE(screen.History(), nullptr);
    EXPECT_EQ(screen.History()->sales.size(), 2u);
    EXPECT_EQ(panel->firstDate->date(), QDate::currentDate());
    EXPECT_EQ(panel->lastDate->date(), QDate::currentDate());
    EXPECT_EQ(panel->startTime->time(), QTime(0, 0, 0));
    EXPECT_EQ(panel->endTime->time(), QTime(23, 59, 59));
    EXPECT_TRUE(panel->output->isHidden());

    // The choice is kept in the settings as it is made.
    panel->report->setCurrentIndex(static_cast<int>(TSummaryKind::CashUpTotals));
    EXPECT_EQ(terminal.Main().Settings().Record().summaryReport, 4);
    panel->saveAndClose->setChecked(false);
    // While the report runs the window is titled as the generator and stays the ordinary,
    // shown window it was: never a tool window, never above the other programs.
    QWidget* window = panel->window();
    const Qt::WindowFlags flags = window->windowFlags();
    struct TRunningWindow {
        Qt::WindowFlags flags;
        QString title;
        bool visible;
    };
    std::vector<TRunningWindow> whileRunning;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!panel->isEnabled())
            whileRunning.push_back({window->windowFlags(), window->windowTitle(), window->isVisible()});
    });
    watch.start(0);
    terminal.Press("sumshwbtn");
    watch.stop();
    ASSERT_FALSE(whileRunning.empty());
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    for (const TRunningWindow& running : whileRunning) {
        EXPECT_EQ(running.flags, flags);
        EXPECT_EQ(running.title, "Zentova Report Generator");
        EXPECT_TRUE(running.visible);
    }
    EXPECT_EQ(window->windowFlags(), flags);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Zentova Summary Viewer");
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_EQ(panel->progress->value(), panel->progress->maximum());
    ASSERT_FALSE(screen.Writer().ShownPath().empty());
    TReadWorkbook book = ReadXlsx(screen.Writer().ShownPath());
    EXPECT_EQ(book.Value("A1"), "Cash Up Totals Report");
    EXPECT_EQ(book.Value("B7"), "Cash");
    EXPECT_EQ(book.Value("C7"), "5.0");
    EXPECT_EQ(book.Value("B8"), "Gratuity");
    EXPECT_EQ(book.Value("B9"), "Card");
    EXPECT_EQ(book.Value("C11"), "8.5");

    // Saved and closed under the documents folder.
    panel->report->setCurrentIndex(static_cast<int>(TSummaryKind::CostOfSales));
    panel->saveAndClose->setChecked(true);
    EXPECT_TRUE(terminal.Main().Settings().Record().summarySaveAndClose);
    terminal.Press("sumshwbtn");
    EXPECT_EQ(screen.Writer().SaveError(), "");
    EXPECT_EQ(screen.Writer().OpenWorkbook(), nullptr);
    const std::string saved = documents.Folder() + "/Cost Of Sales Reports/Cost of Sales Report for " +
                              QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)
                                  .replace('/', '-')
                                  .toStdString() +
                              ".xlsx";
    book = ReadXlsx(saved);
    EXPECT_EQ(book.Value("B7"), "Flour");
    EXPECT_EQ(book.Value("C7"), "1.1");
    EXPECT_EQ(book.Value("E9"), "0.22");

    // Stock on hand runs at this moment, without a first date.
    panel->report->setCurrentIndex(static_cast<int>(TSummaryKind::StockOnHand));
    EXPECT_TRUE(panel->firstDate->isHidden());
    terminal.Press("sumshwbtn");
    book = ReadXlsx(screen.Writer().SumPath("Stock On Hand Value") + "Stock On Hand Report for " +
                    QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).replace('/', '-').toStdString() +
                    ".xlsx");
    EXPECT_EQ(book.Value("B7"), "Flour");
    EXPECT_EQ(book.Value("D7"), "3 kg");

    terminal.Press("sumdonebtn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(screen.History(), nullptr);
}

// The screen shows before the history has loaded and answers meanwhile: "Generate" waits for
// the history, and "Done" leaves at once, the history being dropped when it arrives.
TEST(SummaryScreenTest, ScreenIsUsableWhileTheHistoryLoads)
{
    TPrivateDocuments documents;
    TTerminalFixture terminal(ReportsTerminal());
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    WriteShop(terminal);
    // Enough sales for the load to let events run several times.
    TTransArray sales;
    for (std::uint32_t n = 0; n < 5000; ++n) {
        transrec sale = Sale(Date() + 0.3, 1, {Line(0, 1)});
        sale.number = n + 1;
        sales.Add(std::move(sale));
    }
    WriteTransArray(sales, "DAT", 5000);

    TSummaryScreen& screen = terminal.Main().SummaryScreen();
    bool sawLoading = false;
    QTimer whileLoading;
    QObject::connect(&whileLoading, &QTimer::timeout, [&] {
        if (terminal.Screen() != TScreenCode::Sum)
            return;
        whileLoading.stop();
        sawLoading = screen.Panel()->isVisible() && !screen.Panel()->generate->isEnabled() && screen.History() == nullptr;
        terminal.Press("sumdonebtn");
    });
    whileLoading.start(0);
    terminal.Press("bmlab1area");
    EXPECT_TRUE(sawLoading);
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_FALSE(screen.Panel()->isVisible());
    EXPECT_EQ(screen.History(), nullptr);

    // Entered again and left alone, the screen gets its history and "Generate" comes on.
    terminal.Press("bmlab1area");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sum);
    ASSERT_NE(screen.History(), nullptr);
    EXPECT_EQ(screen.History()->sales.size(), 5000u);
    EXPECT_TRUE(screen.Panel()->generate->isEnabled());
}

// A report that cannot be saved tells the staff and stays open to be shown.
TEST(SummaryScreenTest, ReportThatCannotBeSavedIsReported)
{
    TPrivateDocuments documents;
    TTerminalFixture terminal(ReportsTerminal());
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    WriteShop(terminal);
    std::ofstream(documents.Folder() + "/Stock On Hand Value Reports") << "a file where the folder goes\n";

    terminal.Press("bmlab1area");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sum);
    TSummaryPanel* panel = terminal.Main().SummaryScreen().Panel();
    panel->report->setCurrentIndex(static_cast<int>(TSummaryKind::StockOnHand));
    panel->saveAndClose->setChecked(true);
    terminal.Press("sumshwbtn");
    ASSERT_FALSE(terminal.Dialogs().empty());
    EXPECT_EQ(terminal.Dialogs().back().Title, "Unable To Comply");
    EXPECT_EQ(terminal.Dialogs().back().Text.rfind("The report could not be saved and stays open.", 0), 0u);
    const TReadWorkbook book = ReadXlsx(terminal.Main().SummaryScreen().Writer().ShownPath());
    EXPECT_EQ(book.Value("B7"), "Flour");
}

} // namespace
} // namespace zentova

namespace zentova {
namespace {

TEST(SummaryScreenTest, GeneratorWindowStaysWhereItWasOnlyWhenWhollyVisible)
{
    const QRect workArea(0, 30, 1024, 738);
    const QSize window(360, 330);
    struct TCase {
        QPoint remembered;
        QPoint place;
    };
    for (const TCase& c : {TCase{{100, 100}, {100, 100}}, TCase{{664, 438}, {664, 438}}, TCase{{665, 100}, {332, 30}},
                           TCase{{100, 439}, {332, 30}}, TCase{{-1, -1}, {332, 30}}, TCase{{0, 29}, {332, 30}}})
        EXPECT_EQ(GeneratorWindowPlace(workArea, window, c.remembered), c.place)
            << c.remembered.x() << "," << c.remembered.y();
}

} // namespace
} // namespace zentova
