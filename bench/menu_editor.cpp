// The sales menu editor's save of a full menu (250 categories of 32 items, every item's
// materials remembered, one item in eight a combo of two others) as a new version of a menu file
// that already holds 1,000 versions, and loading that version back (targets: under 50 ms each).
#include "menu_folder.h"

#include "stock/menu_edit_session.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace zentova;

constexpr int kStoredVersions = 1000;
constexpr int kCategories = 250;
constexpr int kItemsPerCategory = 32;
// Every eighth item is a combo of the two items before it.
constexpr int kComboEvery = 8;

std::string Caption(int category, int item)
{
    return "Item " + std::to_string(category + 1) + " " + std::to_string(item + 1);
}

// The menu as the editor holds it: combos name other items, "Unused Items" is last, and every
// item's list is remembered.
void FillEditedMenu(tsmen& state, TMenuEditSession& session, const TCategoryPrinters& printers)
{
    for (int c = 0; c < kCategories - 1; ++c) {
        const auto category =
            state.AddMenu("Category " + std::to_string(c + 1), TCategoryKind::Normal, static_cast<std::uint8_t>(c % 4));
        for (int i = 0; i < kItemsPerCategory; ++i) {
            TStringList materials;
            if (i % kComboEvery == kComboEvery - 1) {
                materials = {{Caption(c, i - 1), {}}, {Caption(c, i - 2), {}}};
            } else {
                materials = {InventoryMaterial("Stock " + std::to_string((c * 7 + i) % 900), 0, 0.25, 1),
                             InventoryMaterial("Stock " + std::to_string((c * 11 + i) % 900), 0, 1, 6)};
            }
            state.AddItem(category, {2.5 + i, Caption(c, i), std::move(materials), kNoExtras});
        }
    }
    const auto unused = state.AddMenu(kUnusedItemsName, TCategoryKind::Normal, printers.NoPrintingIndex());
    for (int i = 0; i < kItemsPerCategory; ++i)
        state.AddItem(unused, {1, Caption(kCategories, i), {}, kNoExtras});
    for (std::size_t c = 0; c < state.CategoryCount(); ++c)
        for (std::size_t i = 0; i < state.Category(c).items.size(); ++i) {
            const tmymenuitem& item = state.Category(c).items[i];
            session.ApplyItemFields(c, i, item.caption, item.price, item.materials);
        }
}

// A program folder whose "SET" holds kStoredVersions versions of a small menu, numbered 1 up.
class TEditorFolder : public bench::TMenuFolder {
public:
    TEditorFolder()
        : bench::TMenuFolder(
              [](tsmen& state, const TCategoryPrinters& printers) {
                  for (int c = 0; c < 12; ++c) {
                      const auto category = state.AddMenu("Small " + std::to_string(c), TCategoryKind::Normal, 0);
                      for (int i = 0; i < 16; ++i)
                          state.AddItem(category,
                                        {3, "Dish " + std::to_string(c) + " " + std::to_string(i),
                                         {InventoryMaterial("Stock " + std::to_string(i), 0, 0.5, 1)}, kNoExtras});
                  }
                  state.AddMenu(kUnusedItemsName, TCategoryKind::Normal, printers.NoPrintingIndex());
              },
              kStoredVersions)
    {
    }

    // Back to the stored versions alone.
    void Restore() const
    {
        std::filesystem::resize_file(DynCompat(kMenuFileCode), FileBytes());
        std::fstream header(DynCompat(kMenuFileCode), std::ios::binary | std::ios::in | std::ios::out);
        const char highest[4] = {static_cast<char>(kStoredVersions & 0xFF), static_cast<char>(kStoredVersions >> 8), 0,
                                 0};
        header.write(highest, 4);
    }
};

struct TEditorRun {
    TEditorFolder folder;
    TCategoryPrinters printers;
    tsmen state;
    TMenuVersions versions{state, printers};
    TMenuEditSession session{state, versions, printers, {}};

    TEditorRun()
    {
        TDateTime savedAt = kNoDateTime;
        versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::Yes);
        versions.UnloadMenus();
        FillEditedMenu(state, session, printers);
    }
};

void BM_SaveMenuAsNewVersion(benchmark::State& run)
{
    TEditorRun editor;
    const TCategoryList edited = editor.state.Categories();
    for (auto _ : run) {
        run.PauseTiming();
        editor.folder.Restore();
        TDateTime savedAt = kNoDateTime;
        editor.versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::Yes);
        editor.state.UnloadMenus();
        editor.state.EditCategories() = edited;
        run.ResumeTiming();
        editor.session.SaveNewVersion(46001);
    }
    // The combos were expanded into four inventory materials and the new version is the next.
    const auto& combo = editor.state.Category(0).items[kComboEvery - 1];
    if (editor.versions.HighestVersion() != kStoredVersions + 1 || combo.materials.size() != 4)
        run.SkipWithError("the save did not append the expanded menu");
    run.SetLabel("target: under 50 ms");
}
BENCHMARK(BM_SaveMenuAsNewVersion)->Unit(benchmark::kMillisecond);

void BM_LoadSavedMenuBack(benchmark::State& run)
{
    TEditorRun editor;
    editor.session.SaveNewVersion(46001);
    for (auto _ : run) {
        editor.versions.UnloadMenus();
        TDateTime savedAt = kNoDateTime;
        editor.versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::Yes);
        benchmark::DoNotOptimize(editor.state.CategoryCount());
    }
    // "Unused Items" is held aside after a load.
    if (editor.state.currentVersion != kStoredVersions + 1 || editor.state.CategoryCount() != kCategories - 1 ||
        editor.state.HeldUnusedItems().items.size() != kItemsPerCategory ||
        editor.versions.VersionList().size() != kStoredVersions + 1)
        run.SkipWithError("the saved version was not loaded whole");
    run.SetLabel("target: under 50 ms");
}
BENCHMARK(BM_LoadSavedMenuBack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
