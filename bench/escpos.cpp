// ESC/POS printing against a thermal printer on a loopback port (the tests' fake printer): "Cash
// Up Now" confirmed on the real sale screen until the drawer's pulse is at the printer (target:
// under 50 ms median; the receipt goes before it on the same printer), a 40-line receipt from
// PrintDocument until all its bytes are at the printer (target: under 20 ms median; the peer is
// turning the picture into ESC/POS alone, measured in the same run), and ten kitchen tickets to a
// printer that keeps every connection open until the tenth is there (target: under 1 s; the peer
// is the same tickets to a printer that closes each connection as soon as the job is in).
#include "bench_run.h"
#include "bench_terminal.h"
#include "cups_jobs.h"
#include "offscreen_screen.h"
#include "sample_shops.h"

#include "../tests/printing/fake_escpos_printer.h"

#include "common/implicit_timer.h"
#include "common/ui/click_area.h"
#include "common/ui/touch_keypad.h"
#include "printing/escpos_commands.h"
#include "printing/printers.h"
#include "printing/receipt_renderer.h"
#include "sales/payment_types.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_payment.h"
#include "store/receipt_font.h"
#include "store/settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <optional>

namespace {

using namespace zentova;
using bench::Clock;
using bench::Milliseconds;
using bench::ReportMedian;
namespace fs = std::filesystem;
using testing::DecodeEscPos;
using testing::TFakeEscPosPrinter;

// When the printer got its first job holding a drawer pulse after `from`.
std::optional<Clock::time_point> PulseAt(const TFakeEscPosPrinter& printer, std::size_t from)
{
    const auto jobs = printer.Jobs();
    for (std::size_t job = from; job < jobs.size(); ++job)
        if (DecodeEscPos(jobs[job].bytes).drawerPulses > 0)
            return jobs[job].received;
    return std::nullopt;
}

// Answers the payment's prompts as a cashier does: "Cash", no gratuity, 50 tendered, and notes
// the moment it confirms.
class TCashier {
public:
    explicit TCashier(const TSalePayment& payment) : m_payment(payment)
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
        m_timer.start();
    }
    std::optional<Clock::time_point> Confirmed() const { return m_confirmed; }

private:
    void Step()
    {
        if (TPaymentTypePrompt* prompt = m_payment.Panel().TypePrompt(); prompt->isVisible()) {
            for (TClickArea* label : prompt->Labels())
                if (label->text() == "Cash")
                    label->Click();
            return;
        }
        TTouchKeypadPanel* keypad = ActiveTouchKeypad();
        if (!keypad || keypad->State().Outcome() != TTouchOutcome::Pending)
            return;
        switch (keypad->State().Options().picture) {
        case TKeypadPicture::AmountTendered:
            keypad->PressCaption("5");
            keypad->PressCaption("0");
            break;
        case TKeypadPicture::ConfirmCashup:
            m_confirmed = Clock::now();
            break;
        default:
            break;
        }
        keypad->PressCaption("Y");
    }

    const TSalePayment& m_payment;
    QTimer m_timer;
    std::optional<Clock::time_point> m_confirmed;
};

void BM_CashUpNowToDrawerPulse(benchmark::State& state)
{
    const fs::path root = bench::MakeFolder(fs::temp_directory_path(), "zentova-bench-drawer");
    if (!bench::RunSampleShop(root / "program", "", root / "sampleshop.log")) {
        state.SkipWithError("the sample shop tool failed");
        return;
    }
    TFakeEscPosPrinter thermal;
    std::vector<double> times;
    {
        bench::TBenchTerminal terminal(root);
        if (!terminal.Started()) {
            state.SkipWithError("the terminal did not start");
            fs::remove_all(root);
            return;
        }
        Tmfrm& main = terminal.Main();
        TEscPosPrinters file;
        file.Put({"Thermal", TEscPosConnection::Network, thermal.Address(), kEscPosWideDots, TEscPosCutter::Cuts});
        file.Save();
        main.Printers().LoadEscPosPrinters();
        main.Settings().Record().Printer(TPrinterRole::Receipt).printerName = "Thermal";
        main.Printers().RefreshPrinters();
        main.PaymentTypes().SetOpensDrawer("Cash", true);
        for (auto _ : state) {
            const std::size_t jobsBefore = thermal.Jobs().size();
            if (!terminal.OpenTable3() || !terminal.Touch("Latte")) {
                state.SkipWithError("the terminal did not reach the sale screen of table 3 with a Latte");
                break;
            }
            TCashier cashier(main.Payment());
            main.SaleScreen().Panel()->findChild<QAbstractButton*>("salcashnowbtn")->click();
            std::optional<Clock::time_point> pulse;
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (!(pulse = PulseAt(thermal, jobsBefore)) && Clock::now() < deadline)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!pulse || !cashier.Confirmed()) {
                state.SkipWithError("no drawer pulse reached the printer within 10 s of the payment");
                break;
            }
            const double ms = Milliseconds(*pulse - *cashier.Confirmed());
            state.SetIterationTime(ms / 1000);
            times.push_back(ms);
            // Back at the sign-in screen once the payment has left the sale screen.
            while (main.Payment().Running())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    fs::remove_all(root);
    ReportMedian(state, times, 50);
}

// A renderer and a 40-line receipt of 40 different items.
struct TFortyLineReceipt {
    TFortyLineReceipt() : renderer(TReceiptFont().Description())
    {
        tmenu food;
        food.name = "Food";
        for (int item = 0; item < 40; ++item)
            food.items.push_back({4.5 + item, "Dish number " + std::to_string(item + 1), {}, "None"});
        menu = {food};
        transrec sale;
        sale.receiptHeader = "Harbour Grill\r\nCash Receipt\r\n";
        sale.user = "Anna";
        for (int item = 0; item < 40; ++item)
            sale.order.lines.push_back({0, static_cast<std::uint8_t>(item), 0, {}});
        sale.SetVatRules(CurrentVATRules({15, true, true}));
        picture = renderer.GetReceipt(sale, {&menu, {15, true, true}}, TReceiptOptions::PrintedReceipt());
        ticket = renderer.GetReceipt(sale, {&menu, {15, true, true}},
                                     TReceiptOptions::KitchenTicket("Kitchen A Order", TMergeLines::Separate));
    }
    TReceiptRenderer renderer;
    TCategoryList menu;
    QImage picture;
    // The same order as a kitchen ticket.
    QImage ticket;
};

// A data folder in a scratch folder and the printers of a stand-alone terminal with the ESC/POS
// printer "Thermal" at `address`.
class TThermalTerminal {
public:
    TThermalTerminal(const fs::path& root, const std::string& address)
        : m_root(root), m_store((root / "program/").string(), (root / "temp").string())
    {
        TDataStore::SetCurrent(&m_store);
        fs::create_directories(m_store.DynamicDir());
        TEscPosPrinters file;
        file.Put(printer = {"Thermal", TEscPosConnection::Network, address, kEscPosWideDots, TEscPosCutter::Cuts});
        file.Save();
        printers = std::make_unique<TPrinters>(m_settings, m_categories, std::make_shared<bench::TTimedPrintSystem>());
        printers->LoadEscPosPrinters();
        printers->RefreshPrinters();
    }
    ~TThermalTerminal()
    {
        printers.reset();
        TDataStore::SetCurrent(nullptr);
        fs::remove_all(m_root);
    }

    TEscPosPrinter printer;
    std::unique_ptr<TPrinters> printers;

private:
    fs::path m_root;
    TDataStore m_store;
    TSettings m_settings;
    TCategoryPrinters m_categories;
};

void BM_ReceiptBytesOnTheWire(benchmark::State& state)
{
    TFakeEscPosPrinter thermal;
    std::vector<double> times, converting;
    std::size_t bytes = 0;
    {
        TThermalTerminal terminal(bench::MakeFolder(fs::temp_directory_path(), "zentova-bench-escpos"), thermal.Address());
        const TFortyLineReceipt receipt;
        for (auto _ : state) {
            const std::size_t count = thermal.Jobs().size();
            const auto start = Clock::now();
            terminal.printers->PrintDocument(receipt.picture, "Receipt", "Thermal", {});
            if (!thermal.WaitForJobs(count + 1)) {
                state.SkipWithError("the receipt did not reach the printer within 10 s");
                break;
            }
            const double ms = Milliseconds(thermal.Jobs().back().received - start);
            state.SetIterationTime(ms / 1000);
            times.push_back(ms);
            const auto converted = Clock::now();
            bytes = EscPosDocument(receipt.picture, terminal.printer).size();
            converting.push_back(Milliseconds(Clock::now() - converted));
        }
    }
    ReportMedian(state, times, 20);
    state.counters["peer_converting_median_ms"] = bench::Median(converting);
    state.counters["bytes"] = static_cast<double>(bytes);
}

// From queuing the first of ten kitchen tickets until the tenth is at the printer; nothing when
// they did not all come within 10 s.
std::optional<double> TenTickets(TPrinters& printers, const TFakeEscPosPrinter& thermal, const QImage& ticket)
{
    const std::size_t count = thermal.Jobs().size();
    const auto start = Clock::now();
    for (int order = 1; order <= 10; ++order)
        printers.PrintDocument(ticket, "Order " + std::to_string(order), "Thermal", {});
    if (!thermal.WaitForJobs(count + 10))
        return std::nullopt;
    return Milliseconds(thermal.Jobs().back().received - start);
}

void BM_TenKitchenTicketsToAPrinterThatKeepsItsConnectionsOpen(benchmark::State& state)
{
    TFakeEscPosPrinter keepsOpen;
    keepsOpen.SetBehaviour(TFakeEscPosPrinter::TBehaviour::KeepsOpen);
    TFakeEscPosPrinter closes;
    std::vector<double> times, peer;
    const TFortyLineReceipt order;
    {
        TThermalTerminal terminal(bench::MakeFolder(fs::temp_directory_path(), "zentova-bench-tickets"), keepsOpen.Address());
        TThermalTerminal peerTerminal(bench::MakeFolder(fs::temp_directory_path(), "zentova-bench-tickets-peer"),
                                      closes.Address());
        for (auto _ : state) {
            const auto ms = TenTickets(*terminal.printers, keepsOpen, order.ticket);
            const auto peerMs = TenTickets(*peerTerminal.printers, closes, order.ticket);
            if (!ms || !peerMs) {
                state.SkipWithError("ten tickets did not reach the printer within 10 s");
                break;
            }
            state.SetIterationTime(*ms / 1000);
            times.push_back(*ms);
            peer.push_back(*peerMs);
        }
    }
    ReportMedian(state, times, 1000);
    state.counters["peer_closing_printer_median_ms"] = bench::Median(peer);
}

BENCHMARK(BM_CashUpNowToDrawerPulse)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptBytesOnTheWire)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenKitchenTicketsToAPrinterThatKeepsItsConnectionsOpen)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const zentova::bench::TOffscreenScreen screen;
    QApplication application(argc, argv);
    return zentova::bench::RunBenchmarks(argc, argv);
}
