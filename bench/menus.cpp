// Loading the newest version of a menu file holding 1,000 versions of a 30-category, 600-item
// menu (target: under 20 ms), laying that menu's sale-screen buttons out (target: under 5 ms),
// and copying the sales state aside and back as the reports do per transaction.
#include "menu_folder.h"

#include "sales/button_layout.h"
#include "sales/menu_file.h"
#include "sales/menu_versions.h"
#include "store/data_store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace zentova;

// The saved folder holds this many versions, numbered 1 up, so after loading the newest one both
// currentVersion and the size of the version list are checked against 1000.
constexpr int kVersions = 1000;
constexpr int kCategories = 30;
// Thirty categories of 20 items give the 600 items, with serials 0 to 599 running across the
// categories.
constexpr int kItemsPerCategory = 20;
// Every tenth category is an extras category.
constexpr int kExtrasEvery = 10;

// A sale screen font's proportions: narrow, capital and ordinary letters.
class TProportionalMeasure : public TTextMeasure {
public:
    // Sums a fixed width per character: 3 for the narrow set (the space included), 9 for A to Z,
    // and 7 for anything else. For example, "Fish 7" is 9 + 3 + 7 + 7 + 3 + 7 = 36.
    int TextWidth(const std::string& text) const override
    {
        int width = 0;
        for (const char character : text)
            width += std::string_view("iljtf.,' ").find(character) != std::string_view::npos ? 3
                     : (character >= 'A' && character <= 'Z')                            ? 9
                                                                                          : 7;
        return width;
    }
    // Every text is 16 high whatever it holds.
    int TextHeight(const std::string&) const override { return 16; }
};

// Appends the 30 categories in order. Indices 9, 19 and 29 ("Category 10", "20" and "30") are
// extras categories, and the third argument cycles 0 to 4 through c % 5. The serial runs on across
// categories, so captions, prices and materials keep changing from one category to the next.
void FillMenu(tsmen& state)
{
    static const char* kWords[] = {"Grilled", "Chicken", "Burger", "Large", "Vegetable", "Soup", "Chocolate",
                                   "Milkshake", "Fish", "Chips", "House", "Salad", "Double", "Espresso"};
    int serial = 0;
    for (int c = 0; c < kCategories; ++c) {
        const bool extras = c % kExtrasEvery == kExtrasEvery - 1;
        const auto category = state.AddMenu("Category " + std::to_string(c + 1),
                                            extras ? TCategoryKind::Extras : TCategoryKind::Normal,
                                            static_cast<std::uint8_t>(c % 5));
        for (int j = 0; j < kItemsPerCategory; ++j, ++serial) {
            tmymenuitem item;
            // Two words from the table plus the serial. For serial 17 that is kWords[3] and
            // kWords[1], giving "Large Chicken 17", so no two captions are the same.
            item.caption = std::string(kWords[serial % 14]) + " " + kWords[(serial / 14) % 14] + " " +
                           std::to_string(serial);
            // Prices cycle every 40 serials, from 1.5 to 40.5. For example, serial 45 costs 1.5 +
            // 5 = 6.5.
            item.price = 1.5 + serial % 40;
            for (int m = 0; m < 2; ++m) {
                TStringListEntry material;
                // Each item names the stock items serial and serial + 1 modulo 300, so serial 299
                // uses 299 and 0. The attachment is 1 for the first material and 2 for the second.
                material.text = "Stock item " + std::to_string((serial + m) % 300);
                material.attachment[0] = static_cast<std::uint8_t>(m + 1);
                item.materials.push_back(material);
            }
            // Only the first category's items point at an extras category, "Category 10", which is
            // index 9 and an extras kind. All the others have kNoExtras.
            item.extrasCategory = c == 0 ? ExtrasChoiceText("Category 10") : kNoExtras;
            state.AddItem(category, std::move(item));
        }
    }
}

// A program folder whose "SET" holds kVersions copies of the menu, numbered 1 up.
class TMenuFolder : public bench::TMenuFolder {
public:
    // Every saved version is FillMenu's categories followed by one more, named kUnusedItemsName,
    // that prints nowhere.
    TMenuFolder()
        : bench::TMenuFolder(
              [](tsmen& state, const TCategoryPrinters& printers) {
                  FillMenu(state);
                  state.AddMenu(kUnusedItemsName, TCategoryKind::Normal, printers.NoPrintingIndex());
              },
              kVersions)
    {
    }
};

// The folder is written before timing. Each iteration unloads and then loads the newest version
// with its version list, so every timed load starts from an empty state.
void BM_LoadMenusLatest(benchmark::State& run)
{
    TMenuFolder folder;
    TCategoryPrinters printers;
    tsmen state;
    TMenuVersions versions(state, printers);
    for (auto _ : run) {
        versions.UnloadMenus();
        TDateTime savedAt = 0;
        versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::Yes);
        benchmark::DoNotOptimize(state.CategoryCount());
    }
    // After the loop, the last load must have the newest number (1000), 30 categories and 1000
    // listed versions, or the run is marked as an error.
    if (state.currentVersion != kVersions || state.CategoryCount() != kCategories ||
        versions.VersionList().size() != kVersions)
        run.SkipWithError("the newest version was not loaded whole");
    // Bytes over 1e6. For example, a 25,000,000-byte file reports 25.
    run.counters["file_MB"] = static_cast<double>(folder.FileBytes()) / 1e6;
    run.SetLabel("target: under 20 ms");
}
BENCHMARK(BM_LoadMenusLatest)->Unit(benchmark::kMillisecond);

// Works on a menu filled in memory, with no file involved. Each iteration undoes the previous
// arrangement and then arranges all categories in Full mode with the proportional widths.
void BM_ArrangeButtons(benchmark::State& run)
{
    tsmen state;
    FillMenu(state);
    const TProportionalMeasure measure;
    TSaleButtonLayout layout;
    for (auto _ : run) {
        layout.DeArrangeButtons();
        layout.ArrangeButtons(state.Categories(), TArrangeMode::Full, measure);
        benchmark::DoNotOptimize(layout.Items().data());
    }
    // The finished layout must show its arrows and hold one item per category, which is 30.
    if (!layout.ArrowsVisible() || layout.Items().size() != kCategories)
        run.SkipWithError("the layout is not the menu's");
    run.SetLabel("target: under 5 ms");
}
BENCHMARK(BM_ArrangeButtons)->Unit(benchmark::kMicrosecond);

// The reports' step per transaction: the live state put aside, another version's state taken
// in, and the live state restored.
void BM_CopySalesStateAside(benchmark::State& run)
{
    tsmen live;
    FillMenu(live);
    // Forty table orders are added so that every copy carries them too.
    live.EditTableOrders().resize(40);
    // The other version's state is a copy with one item highlighted, so each assignment moves in a
    // state that differs from the live one.
    tsmen version = live;
    version.HighlightItem(0, 1);
    for (auto _ : run) {
        // Each iteration makes three whole copies of the state: one copy-construction and two
        // assignments.
        tsmen aside = live;
        live = version;
        benchmark::DoNotOptimize(live.CategoryCount());
        // Restoring the set-aside state means every iteration starts from the same live state.
        live = aside;
    }
}
BENCHMARK(BM_CopySalesStateAside)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
