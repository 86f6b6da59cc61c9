// The committing order check of a 20-line order whose items use 5 materials each, over a stock
// of 1,000 items with 20 batches each: with snapshots of the touched items only, and with the
// whole-table copies it must match.
#include "stock/materials.h"
#include "stock/stock_dispatch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace zentova;

constexpr int kItems = 1000;
constexpr int kBatches = 20;
constexpr int kLines = 20;
constexpr int kMaterials = 5;

std::string StockName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "Ingredient %04d", index);
    return name;
}

// Sales item k of category 0 uses five items spread over the table, so lookups scan far.
std::map<int, TStringList> Menus()
{
    std::map<int, TStringList> menus;
    for (int k = 0; k < kLines; ++k)
        for (int m = 0; m < kMaterials; ++m) {
            const int index = (k * 37 + m * 211 + 500) % kItems;
            menus[k].push_back(InventoryMaterial(StockName(index), static_cast<std::uint16_t>(index), 0.75, 6));
        }
    return menus;
}

// Older batches are used up; the newer ones hold 0.5 each, so every material takes from two.
stockarray Stock()
{
    stockarray items(kItems);
    for (int i = 0; i < kItems; ++i) {
        items[i].Name = StockName(i);
        items[i].UnitIndex = 6;
        for (int j = 0; j < kBatches; ++j)
            items[i].Batches.push_back({j < kBatches / 2 ? 0.0 : 0.5, 1.0 + j, 45000.0 + j});
    }
    return items;
}

ordlisttype Order()
{
    ordlisttype order;
    order.lines.push_back({kNewLinesMarker, 0, 0, {}});
    for (int k = 0; k < kLines; ++k)
        order.lines.push_back({0, static_cast<std::uint8_t>(k), 0, {}});
    return order;
}

struct TRun {
    std::map<int, TStringList> menus = Menus();
    TStockTable stock;

    explicit TRun(TSnapshotMode mode)
    {
        TStockHooks hooks;
        hooks.salesItemMaterials = [this](std::uint8_t category, std::uint8_t item) -> const TStringList* {
            const auto found = menus.find(item);
            return category == 0 && found != menus.end() ? &found->second : nullptr;
        };
        stock.SetHooks(hooks);
        stock.SetSnapshotMode(mode);
    }
};

void CheckOrder(benchmark::State& state, TSnapshotMode mode)
{
    const stockarray master = Stock();

    // The result of both ways, compared once before timing.
    TRun whole(TSnapshotMode::WholeTable);
    TRun touched(TSnapshotMode::TouchedItems);
    whole.stock.MutableItems() = master;
    touched.stock.MutableItems() = master;
    ordlisttype wholeOrder = Order();
    ordlisttype touchedOrder = Order();
    const bool wholeServed = CheckStockGood(whole.stock, wholeOrder, {}, TStockCheck::Commit);
    const bool touchedServed = CheckStockGood(touched.stock, touchedOrder, {}, TStockCheck::Commit);
    if (!wholeServed || wholeServed != touchedServed || whole.stock.Items() != touched.stock.Items() ||
        wholeOrder.lines != touchedOrder.lines) {
        state.SkipWithError("the snapshot modes disagree");
        return;
    }

    TRun run(mode);
    for (auto _ : state) {
        state.PauseTiming();
        run.stock.MutableItems() = master;
        ordlisttype order = Order();
        state.ResumeTiming();
        const bool served = CheckStockGood(run.stock, order, {}, TStockCheck::Commit);
        benchmark::DoNotOptimize(served);
        if (!served)
            state.SkipWithError("the order was not served");
    }
    state.counters["target_ms"] = 5;
}

void BM_CheckStockGoodCommit_TouchedItems(benchmark::State& state)
{
    CheckOrder(state, TSnapshotMode::TouchedItems);
}

void BM_CheckStockGoodCommit_WholeTable(benchmark::State& state)
{
    CheckOrder(state, TSnapshotMode::WholeTable);
}

BENCHMARK(BM_CheckStockGoodCommit_TouchedItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckStockGoodCommit_WholeTable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
