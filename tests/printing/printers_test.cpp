// The printers of a terminal: the printers list and the category choices built from it, the
// receipt printer of a terminal, the missing-printer warnings, the printers screen's edits, and
// background printing with its soft errors.
#include "printing/printers.h"
#include "printing/print_document_thread.h"

#include "../store/scratch_folder.h"
#include "soft_error_log.h"
#include "common/implicit_sync.h"
#include "fake_print_system.h"
#include "store/data_store.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>

namespace zentova {
namespace {

using namespace std::chrono_literals;
using testing::TFakePrintSystem;
using testing::TScratchFolder;

// Options with the operating-system paper control; as a raw byte this is the 1 expected in the
// client cases below.
TPrinterOptionData OperatingSystemPaper()
{
    TPrinterOptionData options;
    options.paperSizeControl = static_cast<std::uint8_t>(TPaperSizeControl::OperatingSystem);
    return options;
}

// A network receipt printer ties a computer-name filter, such as "TILL-*", to a printer name and
// its options.
TNetworkReceiptPrinter NetworkPrinter(const std::string& filter, const std::string& printerName,
                                      TPrinterOptionData options = {})
{
    TNetworkReceiptPrinter printer;
    printer.computerNameFilter = filter;
    printer.printerName = printerName;
    printer.options = options;
    return printer;
}


class PrintersTest : public ::testing::Test {
protected:
    // Makes this fixture's store current, so settings saved and loaded by the code under test land
    // in the scratch folder. Each installed name also gets an entry in the fake's printers map
    // through operator[], which lets opening that printer succeed. Tests erase an entry to make
    // opening fail.
    PrintersTest()
    {
        TDataStore::SetCurrent(&m_store);
        std::filesystem::create_directories(m_store.DynamicDir());
        m_system->installed = {"Bar", "Kitchen", "Receipt", "TillPrinter"};
        for (const auto& name : m_system->installed)
            m_system->printers[name];
    }
    // Clears the current store so nothing keeps pointing at the member store after the fixture is
    // destroyed.
    ~PrintersTest() override { TDataStore::SetCurrent(nullptr); }

    // A terminal of the role with its printers.
    TPrinters& Terminal(TTerminalRole role, const std::string& computerName = "TILL-3")
    {
        // Each call replaces m_settings and m_printers, so a reference returned by an earlier call
        // points at destroyed objects. Tests that call Terminal twice use only the newest result.
        m_settings = std::make_unique<TSettings>(role, computerName);
        auto& record = m_settings->Record();
        record.Printer(TPrinterRole::KitchenA).printerName = "Kitchen";
        record.Printer(TPrinterRole::BarA).printerName = "Bar";
        // The receipt role prints on "Receipt" with the operating-system paper control. The client
        // case "OFFICE" falls back to this slot.
        record.Printer(TPrinterRole::Receipt) = {"Receipt", OperatingSystemPaper()};
        // The order matters: the client test expects the first filter that matches to win.
        record.networkReceiptPrinters = {NetworkPrinter("BAR-*", "Bar"),
                                         NetworkPrinter("TILL-*", "TillPrinter", OperatingSystemPaper())};
        m_printers = std::make_unique<TPrinters>(*m_settings, m_categories, m_system);
        // Builds the printers list and the category choices. Tests read both only after this call,
        // and call it again after editing the record.
        m_printers->RefreshPrinters();
        return *m_printers;
    }

    // Serves the hand-over queue until the condition holds or the time has passed.
    static bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // ModalWaitUntil keeps serving the hand-over queue until the predicate holds. Putting the
        // deadline inside the predicate ensures the wait ends. The condition is evaluated once
        // more so the caller learns whether it really held, as opposed to the time running out.
        ModalWaitUntil([&] { return condition() || std::chrono::steady_clock::now() > deadline; });
        return condition();
    }

    TScratchFolder m_folder;
    // Members are built in declaration order, so m_folder exists before the store takes its
    // program and tmp paths from it.
    TDataStore m_store{m_folder.Path() + "program/", m_folder.Path() + "tmp/"};
    // Shared with TPrinters, so the test can set up the fake's printers and later read back the
    // pages it records.
    std::shared_ptr<TFakePrintSystem> m_system = std::make_shared<TFakePrintSystem>();
    TCategoryPrinters m_categories;
    std::unique_ptr<TSettings> m_settings;
    std::unique_ptr<TPrinters> m_printers;
};

std::vector<std::string> Texts(const std::vector<TPrinterListEntry>& list)
{
    std::vector<std::string> texts;
    for (const auto& entry : list)
        texts.push_back(entry.Text());
    return texts;
}

TEST_F(PrintersTest, PrintersListHoldsTheRolesAndOnTheServerTheNetworkPrinters)
{
    // A standalone terminal lists the six roles, with its receipt role named "Receipt". Roles
    // without a printer show "No Printing".
    EXPECT_EQ(Texts(Terminal(TTerminalRole::Standalone).PrintersList()),
              (std::vector<std::string>{"Kitchen A (Kitchen)", "Kitchen B (No Printing)", "Bar A (Bar)",
                                        "Bar B (No Printing)", "Order (No Printing)", "Receipt (Receipt)"}));
    // On the server the receipt role becomes "Default Receipt", followed by one entry per network
    // receipt printer, each labelled with its filter.
    EXPECT_EQ(Texts(Terminal(TTerminalRole::NetworkServer).PrintersList()),
              (std::vector<std::string>{"Kitchen A (Kitchen)", "Kitchen B (No Printing)", "Bar A (Bar)",
                                        "Bar B (No Printing)", "Order (No Printing)",
                                        "Default Receipt (Receipt)", "BAR-*'s Receipt (Bar)",
                                        "TILL-*'s Receipt (TillPrinter)"}));
    // The category choices follow the list.
    EXPECT_EQ(m_categories.Choices().front().text, "Kitchen A (Kitchen)");
    // The category choices end with kNoPrinting, after the list entries.
    EXPECT_EQ(m_categories.Choices().back().text, kNoPrinting);
}

TEST_F(PrintersTest, ClientUsesTheFirstNetworkReceiptPrinterMatchingItsName)
{
    struct Case {
        TTerminalRole role;
        const char* computerName;
        const char* printer;
        std::uint8_t option;
    };
    // "TILL-3" matches "TILL-*" and gets TillPrinter with option 1. "bar-2" matches "BAR-*"
    // regardless of case and gets Bar with default option 0. "OFFICE" matches no filter and gets
    // the receipt slot. A server uses the receipt slot even when a filter would match.
    const Case cases[] = {
        {TTerminalRole::Client, "TILL-3", "TillPrinter", 1},
        {TTerminalRole::Client, "bar-2", "Bar", 0},
        {TTerminalRole::Client, "OFFICE", "Receipt", 1},
        // Only clients have network receipt printers.
        {TTerminalRole::NetworkServer, "TILL-3", "Receipt", 1},
    };
    for (const Case& c : cases) {
        TPrinterOptionData options;
        std::string printerName;
        // Terminal is rebuilt for each case, so each role and name starts from the same record.
        Terminal(c.role, c.computerName).GetReceiptPrinter(options, printerName);
        EXPECT_EQ(printerName, c.printer) << c.computerName;
        EXPECT_EQ(options.paperSizeControl, c.option) << c.computerName;
    }
}

TEST_F(PrintersTest, BrowserOrderingInstanceChoosesByTheHandheldsName)
{
    TPrinters& printers = Terminal(TTerminalRole::Client, "SERVER");
    // The supplied name is matched in place of the terminal's own "SERVER": "till-pda" fits
    // "TILL-*", so TillPrinter is chosen.
    printers.SetReceiptComputerName([] { return std::string("till-pda"); });
    TPrinterOptionData options;
    std::string printerName;
    printers.GetReceiptPrinter(options, printerName);
    EXPECT_EQ(printerName, "TillPrinter");
}

TEST_F(PrintersTest, CheckPrintersWarnsOfEveryPrinterSetButNotInstalled)
{
    // Only "KITCHEN" is installed. It matches the Kitchen A role's "Kitchen" ignoring case, so
    // that role gets no warning.
    m_system->installed = {"KITCHEN"};
    Terminal(TTerminalRole::NetworkServer);
    // Bar B set to "no printing" in lower case draws no warning, so the no-printing value is
    // recognised whatever its case. RefreshPrinters is needed again because the record changed
    // after Terminal.
    m_settings->Record().Printer(TPrinterRole::BarB).printerName = "no printing";
    m_printers->RefreshPrinters();
    const auto warning = [](const std::string& role, const std::string& printer) {
        return "The printer for " + role + ", namely " + printer + ", was not found.\r\n" +
               "Correct this setting in the Printers Master File as soon as possible.";
    };
    // Warnings follow the order of the printers list. Roles left on No Printing are skipped, and
    // network entries are named by their filter.
    EXPECT_EQ(m_printers->CheckPrinters(),
              (std::vector<std::string>{warning("Bar A", "Bar"), warning("Default Receipt", "Receipt"),
                                        warning("BAR-*", "Bar"), warning("TILL-*", "TillPrinter")}));
    // A standalone terminal warns under the role name "Receipt" and has no network entries.
    EXPECT_EQ(Terminal(TTerminalRole::Standalone).CheckPrinters(),
              (std::vector<std::string>{warning("Bar A", "Bar"), warning("Receipt", "Receipt")}));
    // A client checks nothing, so it returns no warnings.
    EXPECT_TRUE(Terminal(TTerminalRole::Client).CheckPrinters().empty());
}

TEST_F(PrintersTest, PrintersScreenEditsAreSavedAndRebuildTheList)
{
    TPrinters& printers = Terminal(TTerminalRole::NetworkServer);
    // List index 3 is Bar B. Index 7 is "TILL-*'s Receipt" (roles 0 to 5, then BAR-* at 6 and
    // TILL-* at 7), which is reset to Receipt with default options.
    printers.ChangePrinter(3, "Bar", OperatingSystemPaper());
    printers.ChangePrinter(7, "Receipt", {});
    // A new filter is appended at the end of the list with No Printing.
    printers.NewReceiptPrinter("PDA*");
    EXPECT_EQ(printers.PrintersList().back().Text(), "PDA*'s Receipt (No Printing)");
    // The category choices are rebuilt after the edit, so choice 3 shows Bar B's new printer.
    EXPECT_EQ(m_categories.Choices()[3].text, "Bar B (Bar)");

    // A fresh TSettings loading the configuration shows that each edit was written to disk, not
    // just held in memory.
    TSettings saved(TTerminalRole::NetworkServer, "TILL-3");
    saved.LoadCfg();
    EXPECT_EQ(saved.Record().Printer(TPrinterRole::BarB), (TPrinterSlot{"Bar", OperatingSystemPaper()}));
    ASSERT_EQ(saved.Record().networkReceiptPrinters.size(), 3u);
    EXPECT_EQ(saved.Record().networkReceiptPrinters[1], NetworkPrinter("TILL-*", "Receipt"));
    EXPECT_EQ(saved.Record().networkReceiptPrinters[2], NetworkPrinter("PDA*", kNoPrinting));

    // Deleting keeps the selection at its index, or moves it to the last entry.
    EXPECT_EQ(printers.DeleteReceiptPrinter(6), 6u);
    // Deleting BAR-* at index 6 moves TILL-* up to 6, leaving TILL-* at 6 and PDA* at 7.
    EXPECT_EQ(printers.PrintersList()[6].role, "TILL-*'s Receipt");
    // Deleting the last entry at 7 leaves seven entries, and the returned selection moves to 6,
    // the new last index.
    EXPECT_EQ(printers.DeleteReceiptPrinter(7), 6u);
    EXPECT_EQ(printers.PrintersList().size(), 7u);
    // The roles themselves cannot be deleted.
    EXPECT_EQ(printers.DeleteReceiptPrinter(5), 5u);
    // Index 5 is the Default Receipt role, so nothing is removed and the index comes back
    // unchanged.
    EXPECT_EQ(printers.PrintersList().size(), 7u);
}

TEST_F(PrintersTest, PrintDocumentPrintsOnAWorkerAndReportsFailuresAsSoftErrors)
{
    // Collects the soft errors raised while the test runs, so the texts can be compared below.
    testing::TSoftErrorLog softErrors;
    // The fake receipt printer is given letter paper, yet the page recorded for it is expected on
    // A4.
    m_system->printers["Receipt"].paper = kPaperLetter;
    // Submission on Kitchen fails with this text. Its page is still recorded as composed but never
    // marked submitted, and the text reappears in a soft error.
    m_system->printers["Kitchen"].submitError = "CreateDC Failed: queue stopped";
    m_system->printers.erase("Bar"); // listed, but opening it fails
    TPrinters& printers = Terminal(TTerminalRole::Standalone);
    // One picture serves all four prints. Its size is not checked here.
    QImage picture(208, 416, QImage::Format_RGB32);

    // The lower-case "receipt" still reaches the installed Receipt printer.
    printers.PrintDocument(picture, "Receipt 8", "receipt", {});
    printers.PrintDocument(picture, "Order 5/1", "Kitchen", {}, -1, 0, 0);
    printers.PrintDocument(picture, "Order 5/2", "Bar", {}, -1, 0, 0);
    // A category on a role without a printer: nothing printed, nothing said.
    printers.PrintDocument(picture, "Order 5/3", kNoPrinting, {}, -1, 0, 0);

    // A page is recorded when composed and marked when submitted, so wait for the receipt's submission too.
    const auto receiptSubmitted = [&] {
        // Pages returns a copy taken at the time of the call, so each poll sees a fresh snapshot.
        const auto pages = m_system->Pages();
        return std::any_of(pages.begin(), pages.end(), [](const auto& page) { return page.submitted; });
    };
    // Two pages are expected, from Receipt and Kitchen, because Bar fails before a page exists.
    // Two soft errors are expected, from Bar and Kitchen.
    ASSERT_TRUE(WaitFor([&] {
        return m_system->Pages().size() == 2 && receiptSubmitted() && softErrors.Texts().size() == 2;
    })) << m_system->Pages().size() << " pages, " << softErrors.Texts().size() << " soft errors";
    auto pages = m_system->Pages();
    // Workers finish in any order, so the pages are sorted by job name, descending: "Receipt 8"
    // comes before "Order 5/1".
    std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.jobName > b.jobName; });
    EXPECT_EQ(pages[0].jobName, "Receipt 8");
    EXPECT_EQ(pages[0].paper, kPaperA4);
    EXPECT_TRUE(pages[0].submitted);
    EXPECT_EQ(pages[1].jobName, "Order 5/1");
    EXPECT_FALSE(pages[1].submitted);
    auto texts = softErrors.Texts();
    std::sort(texts.begin(), texts.end());
    // Only the text before "\r\n\r\nIt is" is compared, so the rest of the message may change
    // without breaking the test.
    EXPECT_EQ(texts[0].substr(0, texts[0].find("\r\n\r\nIt is")),
              "Printing to Bar failed, reason:\r\n\r\nDocumentException: Printer Bar does not exist.");
    EXPECT_EQ(texts[1].substr(0, texts[1].find("\r\n\r\nIt is")),
              "Printing to Kitchen failed, reason:\r\n\r\nDocumentException: CreateDC Failed: queue stopped");
    // Nothing else arrives.
    EXPECT_FALSE(WaitFor([&] { return m_system->Pages().size() > 2 || softErrors.Texts().size() > 2; }, 300ms));
}

// Of a print, only the layout (paper, job name, the picture's place) is handed to the main
// thread: opening the printer and drawing the page run on the worker.
TEST_F(PrintersTest, OnlyTheLayoutOfAPrintRunsOnTheMainThread)
{
    // A standalone terminal prints locally, which is what lets the fake record on which thread
    // each step ran.
    TPrinters& printers = Terminal(TTerminalRole::Standalone);
    printers.PrintDocument(QImage(208, 416, QImage::Format_RGB32), "Receipt 9", "receipt", {});
    // Waiting for submission ensures the page has passed laying out, opening and composing, so all
    // three thread ids are recorded.
    ASSERT_TRUE(WaitFor([&] { return !m_system->Pages().empty() && m_system->Pages()[0].submitted; }));
    const testing::TComposedPage page = m_system->Pages()[0];
    const std::thread::id main = std::this_thread::get_id();
    EXPECT_EQ(page.laidOutOn, main);
    EXPECT_NE(page.openedOn, main);
    EXPECT_NE(page.composedOn, main);
    // Opening and composing share one worker thread, separate from the main thread.
    EXPECT_EQ(page.openedOn, page.composedOn);
}

TEST_F(PrintersTest, TheEndOfTheProgramWaitsForPrintWorkersWhileServingTheirComposing)
{
    std::promise<void> release;
    // The Kitchen job blocks at submission on a shared future until release is set. This keeps one
    // worker running for as long as the test wants.
    m_system->printers["Kitchen"].beforeSubmit = [held = release.get_future().share()] { held.wait(); };
    TPrinters& printers = Terminal(TTerminalRole::Standalone);
    printers.PrintDocument(QImage(208, 416, QImage::Format_RGB32), "Order 5/1", "Kitchen", {}, -1, 0, 0);

    // The page is laid out on this thread while the end waits; its job is held at submission.
    EXPECT_FALSE(WaitForPrintWorkers(200ms));
    // The 200 ms wait fails while the job is held, with one worker still counted as running.
    EXPECT_EQ(PrintWorkersRunning(), 1);
    // During that wait the main thread served the layout hand-over, so the page exists but is not
    // yet submitted.
    ASSERT_EQ(m_system->Pages().size(), 1u);
    EXPECT_FALSE(m_system->Pages()[0].submitted);
    // Releasing lets the held submission finish, so the next wait returns true and the count drops
    // to 0.
    release.set_value();
    EXPECT_TRUE(WaitForPrintWorkers(5s));
    EXPECT_EQ(PrintWorkersRunning(), 0);
    EXPECT_TRUE(m_system->Pages()[0].submitted);
}

TEST_F(PrintersTest, ClientSendsItsPrintsToTheServer)
{
    TPrinters& printers = Terminal(TTerminalRole::Client);
    std::vector<TPrintRequest> sent;
    // With a network print callback set, a client hands each print to it as a request instead of
    // printing locally.
    printers.SetNetworkPrint([&](const TPrintRequest& request) { sent.push_back(request); });
    printers.PrintDocument(QImage(208, 100, QImage::Format_RGB32), "Receipt 3", "TillPrinter", OperatingSystemPaper(),
                           -1, 0, 0.5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].title, "Receipt 3");
    EXPECT_EQ(sent[0].printerName, "TillPrinter");
    EXPECT_EQ(sent[0].options, OperatingSystemPaper());
    EXPECT_EQ(sent[0].picture.size(), QSize(208, 100));
    EXPECT_EQ(sent[0].topCm, 0.5);
    // No local page appears within 300 ms, showing the print went only through the callback.
    EXPECT_FALSE(WaitFor([&] { return !m_system->Pages().empty(); }, 300ms));
}

// The options follow the printers list of a standalone record: index 4 is Order, 5 is the receipt
// role left at defaults, 6 is the first network receipt printer, and 7 lies past the end, yielding
// default options.
TEST(PrinterOptionsTest, OptionListFollowsThePrintersList)
{
    TSettingsRecord record;
    record.Printer(TPrinterRole::Order).options = OperatingSystemPaper();
    record.networkReceiptPrinters = {NetworkPrinter("TILL-*", "Receipt", OperatingSystemPaper())};
    EXPECT_EQ(PrinterOptionsAt(record, 4), OperatingSystemPaper());
    EXPECT_EQ(PrinterOptionsAt(record, 5), TPrinterOptionData{});
    EXPECT_EQ(PrinterOptionsAt(record, 6), OperatingSystemPaper());
    EXPECT_EQ(PrinterOptionsAt(record, 7), TPrinterOptionData{});
}

} // namespace
} // namespace zentova
