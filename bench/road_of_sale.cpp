// The road of a sale at the terminal's pace: touching an item on the sale screen of the real
// main window until the order list is painted, on an order of 40 lines (target: under 5 ms
// median), and saving a paid sale with DispatchGo until the transaction is on disk and its
// receipt accepted by CUPS, with a sales file of 1,000,000 records and a stock of 1,000 items
// (target: under 30 ms median; kitchen tickets are not part of it). Each prints its median
// against its target; the second also the bare disk syncs of saving a sale as its peer.
#include "bench_run.h"
#include "cups_jobs.h"
#include "alert_dismisser.h"
#include "bench_terminal.h"
#include "offscreen_screen.h"
#include "sample_shops.h"

#include "common/implicit_timer.h"
#include "common/screen_code.h"
#include "printing/printers.h"
#include "printing/receipt_printing.h"
#include "printing/receipt_renderer.h"
#include "sales/category_printers.h"
#include "sales/menu_versions.h"
#include "sales/sale_order.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "sales/ui/sale_menu_buttons.h"
#include "sales/ui/sale_order_list.h"
#include "sales/ui/sale_screen.h"
#include "sales/vat_rules.h"
#include "shell/module_profile.h"
#include "shell/run_mode.h"
#include "shell/screen_flow.h"
#include "shell/ui/main_window.h"
#include "stock/materials.h"
#include "stock/sale_dispatch.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/settings.h"
#include "store/user_activity_log.h"
#include "store/users.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>

namespace {

using namespace zentova;
using bench::Clock;
using bench::Milliseconds;
using bench::ReportMedian;
using bench::TBenchTerminal;
namespace fs = std::filesystem;

constexpr const char* kReceiptQueue = "Receipt";
constexpr int kOrderLines = 40;
// Items without extras, touched in turn to build the order.
const char* const kTouchedItems[] = {"Espresso", "Latte", "Cola", "Lager", "Pot of Tea", "Orange Juice"};

// Counts the paintings of a widget.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        m_count += event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

void BM_TouchItemUntilRedrawn(benchmark::State& state)
{
    if (!bench::QueuesInstalled({"Receipt", "Kitchen", "Bar"})) {
        state.SkipWithError("the CUPS-PDF queues Receipt, Kitchen and Bar are not installed (scripts/test sets them up)");
        return;
    }
    const fs::path root = bench::MakeFolder(fs::temp_directory_path(), "zentova-bench-redraw");
    if (!bench::RunSampleShop(root / "program", "", root / "sampleshop.log")) {
        state.SkipWithError("the sample shop tool failed");
        return;
    }
    std::vector<double> times;
    {
        TBenchTerminal terminal(root);
        if (!terminal.Started() || !terminal.OpenTable3()) {
            state.SkipWithError("the terminal did not reach the sale screen of table 3");
            fs::remove_all(root);
            return;
        }
        TSaleScreen& screen = terminal.Main().SaleScreen();
        const auto touch = [&](const char* caption) { return terminal.Touch(caption); };
        for (int line = 0; line < kOrderLines; ++line)
            if (!touch(kTouchedItems[line % std::size(kTouchedItems)])) {
                state.SkipWithError("an item of the sample menu is missing");
                break;
            }
        QCoreApplication::processEvents();
        QAbstractButton* espresso = terminal.ItemButton("Espresso");
        touch("Espresso");
        screen.RemoveItem();
        TPaintCounter paints(screen.OrderList());
        for (auto _ : state) {
            const int paintsBefore = paints.Count();
            const auto start = Clock::now();
            espresso->click();
            screen.OrderList()->repaint();
            const auto end = Clock::now();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            times.push_back(Milliseconds(end - start));
            state.PauseTiming();
            if (paints.Count() == paintsBefore) {
                state.SkipWithError("the order list was not painted");
                break;
            }
            // Back to 40 lines: the new line is the selected one.
            screen.RemoveItem();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        state.counters["order_lines"] = static_cast<double>(terminal.Main().Tables().CurrentOrder().lines.size() - 1);
        screen.DiscardChanges();
    }
    fs::remove_all(root);
    ReportMedian(state, times, 5);
}
BENCHMARK(BM_TouchItemUntilRedrawn)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The objects the terminal keeps for selling, loaded from a copy of the large shop as the
// start-up loads them, with the CUPS printing that tells when a job was accepted.
class TLargeShopTill {
public:
    explicit TLargeShopTill(const fs::path& programFolder)
        : m_store((programFolder / "").string(), (programFolder / "temp").string()),
          m_printSystem(std::make_shared<bench::TTimedPrintSystem>()),
          m_printers(m_settings, m_categoryPrinters, m_printSystem), m_versions(m_sales, m_categoryPrinters),
          m_tables(m_sales)
    {
        TDataStore::SetCurrent(&m_store);
        m_settings.LoadCfg();
        m_renderer = std::make_unique<TReceiptRenderer>(m_settings.Record().receiptFont.Description());
        m_printers.RefreshPrinters();
        TDateTime savedAt = 0;
        m_versions.LoadMenus(savedAt, "SET", kLatestVersion, TMakeDefault::Yes, TListVersions::No);
        m_tables.InitOrds(static_cast<std::size_t>(m_settings.Record().numberOfTables));
        TStockHooks hooks;
        hooks.salesItemMaterials = SalesStateMaterials(m_sales);
        m_stock.SetHooks(std::move(hooks));
        m_stock.LoadStock("SCN");
        m_tables.SetTransactionCounter(LoadTransactionFiles(TTerminalRole::Standalone).sales);
        m_dispatch.leaveSaleScreen = [this] { m_tables.EditCurrentOrder().Clear(); };
        m_dispatch.printReceipt = [this](const transrec& record, const std::string& title) {
            m_titles.push_back(title);
            PrintReceipt(record, *m_renderer, {&m_sales.Categories(), VatSettingsOf(m_settings.Record())}, m_printers);
        };
    }
    ~TLargeShopTill() { TDataStore::SetCurrent(nullptr); }

    std::size_t StockCount() const { return m_stock.Count(); }
    std::uint32_t Counter() const { return m_tables.TransactionCounter(); }
    const std::vector<std::string>& Titles() const { return m_titles; }
    bench::TTimedPrintSystem& PrintSystem() { return *m_printSystem; }

    // A waiter's order on a table: a burger with a sauce, a main, a dessert and drinks, with the
    // payment begun (which holds the next number). False when the menu lacks one of them.
    bool RingUp(std::size_t sale)
    {
        m_tables.OpenTable(sale % m_tables.Count(), 0);
        ordlisttype& order = m_tables.EditCurrentOrder();
        BeginSale(m_sales, order);
        for (const char* caption : {"Cheeseburger", "Ketchup", "Fish and Chips", "Cheesecake", "Latte", "Lager"}) {
            const auto place = Find(caption);
            if (!place)
                return false;
            AddItemLine(order, place->first, place->second);
        }
        m_tables.ChangeTmax(m_tables.TransactionCounter() + 1);
        return true;
    }
    // "Cash Up Now" confirmed: the paid sale saved.
    bool Confirm()
    {
        TOrderTransInput input;
        input.now = Now();
        input.userName = "Anna";
        input.paymentType = "Cash";
        input.gratuity = 2;
        input.tendered = 80;
        return DispatchGo(m_tables, m_stock, m_settings.Record(), input, {}, m_dispatch);
    }
    // A delivery of everything the benchmark sells, so that no sale runs out of stock.
    void Restock()
    {
        for (const stockrec& item : std::vector<stockrec>(m_stock.Items().begin(), m_stock.Items().end()))
            m_stock.CreditStock(item.Name, TCreditTarget::LastBatch, 1, 1000, TSendUpdate::No, kNoBatch, Now());
    }

private:
    std::optional<std::pair<std::uint8_t, std::uint8_t>> Find(const std::string& caption) const
    {
        for (std::size_t category = 0; category < m_sales.CategoryCount(); ++category) {
            const auto& items = m_sales.Category(category).items;
            for (std::size_t item = 0; item < items.size(); ++item)
                if (items[item].caption == caption)
                    return std::pair{static_cast<std::uint8_t>(category), static_cast<std::uint8_t>(item)};
        }
        return std::nullopt;
    }

    TDataStore m_store;
    TSettings m_settings;
    TCategoryPrinters m_categoryPrinters;
    std::shared_ptr<bench::TTimedPrintSystem> m_printSystem;
    TPrinters m_printers;
    tsmen m_sales;
    TMenuVersions m_versions;
    TTables m_tables;
    TStockTable m_stock;
    std::unique_ptr<TReceiptRenderer> m_renderer;
    TSaleDispatchHooks m_dispatch;
    std::vector<std::string> m_titles;
};

// The peer of saving a sale: the disk's part alone. An append syncs the record and then the
// header; the stock file is written beside itself, synced, renamed over the old one and its
// folder synced. Here the same writes of the same sizes, without any encoding.
double BareSavingSyncsMs(const fs::path& folder, std::size_t stockBytes)
{
    const std::string sales = (folder / "sync.probe").string();
    const std::string stock = (folder / "stock.probe").string();
    const std::string stockTemp = stock + ".new";
    const std::vector<char> record(330), stockFile(stockBytes);
    std::vector<double> times;
    const int salesFd = ::open(sales.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    off_t end = 8;
    for (int run = 0; run < 20; ++run) {
        const auto start = Clock::now();
        bool written = ::pwrite(salesFd, record.data(), record.size(), end) > 0 && ::fsync(salesFd) == 0;
        written = written && ::pwrite(salesFd, record.data(), 8, 0) > 0 && ::fsync(salesFd) == 0;
        const int stockFd = ::open(stockTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        written = written && ::write(stockFd, stockFile.data(), stockFile.size()) > 0 && ::fsync(stockFd) == 0;
        ::close(stockFd);
        written = written && ::rename(stockTemp.c_str(), stock.c_str()) == 0;
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(folderFd);
        ::close(folderFd);
        if (written)
            times.push_back(Milliseconds(Clock::now() - start));
        end += static_cast<off_t>(record.size());
    }
    ::close(salesFd);
    fs::remove(sales);
    fs::remove(stock);
    return bench::Median(times);
}

std::vector<std::string> g_printedPdfPrefixes;

// CUPS-PDF names the file after the title, everything but letters, digits and "-" as "_".
std::string PdfPrefix(std::string title)
{
    for (char& character : title)
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '-')
            character = '_';
    return title + "_";
}

void BM_CashUpNowConfirm(benchmark::State& state)
{
    if (!bench::QueuesInstalled({kReceiptQueue})) {
        state.SkipWithError("the CUPS-PDF queue Receipt is not installed (scripts/test sets it up)");
        return;
    }
    std::string error;
    const fs::path shop = bench::LargeShop(error);
    if (shop.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The sales file grows with every run, so each works on a copy of its own.
    const fs::path root = bench::MakeFolder(shop.parent_path(), "run");
    bench::CopyShop(shop, root);
    EnableImplicitSync(5);
    std::vector<double> times, savedTimes, steps;
    {
        TLargeShopTill till(root);
        state.counters["stock_items"] = static_cast<double>(till.StockCount());
        state.counters["sales_before"] = till.Counter();
        till.Restock();
        auto accepted = [&till](Clock::time_point start) {
            while (till.PrintSystem().AcceptedAt() == 0 && Clock::now() - start < std::chrono::seconds(10))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return till.PrintSystem().AcceptedAt() != 0;
        };
        // The first append after the copy finds the end of the file by reading it; the first
        // print loads the printer's settings.
        till.PrintSystem().Reset();
        if (!till.RingUp(0) || !till.Confirm() || !accepted(Clock::now())) {
            state.SkipWithError("the first sale could not be saved and printed");
        } else {
            std::size_t sale = 1;
            for (auto _ : state) {
                state.PauseTiming();
                till.RingUp(sale++);
                till.PrintSystem().Reset();
                state.ResumeTiming();
                const auto start = Clock::now();
                const bool saved = till.Confirm();
                const auto savedAt = Clock::now();
                if (!saved || !accepted(start)) {
                    state.SkipWithError(saved ? "a receipt was not accepted within 10 s" : "a sale ran out of stock");
                    break;
                }
                const Clock::time_point acceptedAt{Clock::duration(till.PrintSystem().AcceptedAt())};
                state.SetIterationTime(std::chrono::duration<double>(acceptedAt - start).count());
                times.push_back(Milliseconds(acceptedAt - start));
                savedTimes.push_back(Milliseconds(savedAt - start));
                steps.push_back(till.PrintSystem().StepMs());
            }
        }
        state.counters["sales_after"] = till.Counter();
        for (const std::string& title : till.Titles())
            g_printedPdfPrefixes.push_back(PdfPrefix(title));
    }
    DisableImplicitSync();
    fs::remove_all(root);
    ReportMedian(state, times, 30);
    state.counters["peer_bare_syncs_median_ms"] =
        BareSavingSyncsMs(shop.parent_path(), static_cast<std::size_t>(fs::file_size(shop / "dynamic" / "SCN.dynamic")));
    // Apart: the sale saved (the sales file and the stock file synced), and the main thread's
    // step of the print (the printer opened, the page composed).
    state.counters["saved_median_ms"] = bench::Median(savedTimes);
    state.counters["print_step_median_ms"] = bench::Median(steps);
}
BENCHMARK(BM_CashUpNowConfirm)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const zentova::bench::TOffscreenScreen screen;
    QApplication application(argc, argv);
    if (const int result = zentova::bench::RunBenchmarks(argc, argv); result != 0)
        return result;
    if (!g_printedPdfPrefixes.empty())
        bench::RemoveBenchmarkPdfs(kReceiptQueue, g_printedPdfPrefixes);
    return 0;
}
