// GetReceipt of a 40-line order in each of its three shapes: the printed receipt, a kitchen
// cancellation ticket and the sale screen's order list (half confirmed, half new, one line
// selected). Every line names a different item, so no merging shortens the work. Target: a
// median under 1 ms per picture.
#include "common/date_time.h"
#include "printing/receipt_renderer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace zentova;

// Forty is used for the menu's items, the order's lines, the marker's place (20) and, less 5, the
// order list's argument.
constexpr int kLines = 40;

// One category, "Food", with 40 items priced 4.5 to 43.5 and captions that all differ.
TCategoryList Menu()
{
    tmenu food;
    food.name = "Food";
    for (int i = 0; i < kLines; ++i)
        food.items.push_back({4.5 + i, "House Special Number " + std::to_string(i + 1), {}, "None"});
    return {food};
}

transrec Order(bool withMarker)
{
    transrec transaction;
    transaction.dateTime = EncodeDateTime({2024, 3, 7, 19, 42, 5, 0});
    transaction.receiptHeader = "Harbour Grill\r\nCash Receipt\r\n";
    transaction.user = "Anna";
    transaction.table = 11;
    transaction.number = 1234;
    transaction.gratuity = 10;
    transaction.tendered = 2000;
    transaction.paymentType = "Card";
    // The VAT rules are built from the same values that Run's context passes.
    transaction.SetVatRules(CurrentVATRules({15, true, true}));
    for (int i = 0; i < kLines; ++i) {
        if (withMarker && i == kLines / 2)
            transaction.order.lines.push_back({kNewLinesMarker, 0, 0, {}});
        transaction.order.lines.push_back({0, static_cast<std::uint8_t>(i), 0, {}});
    }
    return transaction;
}

void Run(benchmark::State& state, const transrec& transaction, const TReceiptOptions& options)
{
    // The menu and renderer are static, so they are built once on the first call and shared by all
    // three benchmarks and their repetitions. This keeps their construction out of the timings and
    // keeps the menu alive for the context's pointer.
    static const TCategoryList menu = Menu();
    static const TReceiptRenderer renderer(TReceiptFont().Description(), QLocale(QLocale::English, QLocale::UnitedKingdom));
    const TReceiptContext context{&menu, {15, true, true}};
    TReceiptTotals totals;
    for (auto _ : state) {
        QImage picture = renderer.GetReceipt(transaction, context, options, &totals);
        benchmark::DoNotOptimize(picture.constBits());
    }
    // The totals are filled on every call, so the counter shows the last picture's total.
    state.counters["total"] = totals.total;
}

void BM_PrintedReceipt(benchmark::State& state)
{
    Run(state, Order(false), TReceiptOptions::PrintedReceipt());
}

void BM_KitchenTicket(benchmark::State& state)
{
    Run(state, Order(false), TReceiptOptions::KitchenTicket("Kitchen A Order", TMergeLines::Merge));
}

void BM_OrderList(benchmark::State& state)
{
    // The 41-entry order with the marker, and the order list given 35.
    Run(state, Order(true), TReceiptOptions::OrderList(kLines - 5));
}

// Seven repetitions each, reporting only the aggregates, whose median is what the 1 ms target is
// judged by.
BENCHMARK(BM_PrintedReceipt)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_KitchenTicket)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_OrderList)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // Uses offscreen unless a platform was chosen. The QGuiApplication has to exist before the
    // renderer draws any text.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
