// Opening the inventory screens of the real main window on a stock of 5,000 items with 20
// batches each: from the main menu's "Inventory" until the inventory list is painted, and from
// "Re-Count" on an item until its re-count grid is painted (target: under 100 ms median each).
// Leaving the screens (the stock file saved) is not part of the timings.
#include "bench_run.h"
#include "cups_jobs.h"
#include "offscreen_screen.h"

#include "common/screen_code.h"
#include "shell/module_profile.h"
#include "shell/run_mode.h"
#include "shell/screen_flow.h"
#include "shell/ui/main_window.h"
#include "stock/stock_table.h"
#include "stock/ui/inventory_screens.h"
#include "store/data_store.h"
#include "store/user_activity_log.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

using namespace zentova;
using bench::Clock;
using bench::Milliseconds;

// Together these make 5,000 × 20 = 100,000 batches.
constexpr int kItems = 5000;
constexpr int kBatches = 20;
constexpr double kTargetMs = 100;

// Names run from "Ingredient 0000" to "Ingredient 4999", and UnitIndex cycles through 0 to 11.
// Batch j holds {1.5 + j, 0.25 × (j + 1), 45000.5 + j}, so batch 0 is {1.5, 0.25, 45000.5}.
stockarray LargeStock()
{
    stockarray items(kItems);
    for (int i = 0; i < kItems; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Ingredient %04d", i);
        items[i].Name = name;
        items[i].UnitIndex = static_cast<std::uint8_t>(i % 12);
        items[i].Supplier = "Miller & Sons";
        for (int j = 0; j < kBatches; ++j)
            items[i].Batches.push_back({1.5 + j, 0.25 * (j + 1), 45000.5 + j});
    }
    return items;
}

// Notes the moment of a widget's first painting after Arm.
class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(QWidget* widget) { widget->installEventFilter(this); }
    // Clears the noted moment, so that the next Paint event is recorded.
    void Arm() { m_at.reset(); }
    const std::optional<Clock::time_point>& At() const { return m_at; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first Paint after Arm is kept. The base filter's result is returned, so the
        // paint still reaches the widget.
        if (event->type() == QEvent::Paint && !m_at)
            m_at = Clock::now();
        return QObject::eventFilter(watched, event);
    }

private:
    std::optional<Clock::time_point> m_at;
};

// The terminal in this process on an empty program folder, with the large stock loaded.
class TBenchTerminal {
public:
    TBenchTerminal()
    {
        // The program folder and the run folder live inside the temporary directory. The data
        // store is installed as current before anything reads DynCompat paths.
        const QString root = m_folder.path();
        QDir().mkpath(root + "/program/dynamic");
        QDir().mkpath(root + "/run");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/run"));
        m_store = std::make_unique<TDataStore>((root + "/program/").toStdString(), (root + "/temp").toStdString());
        TDataStore::SetCurrent(m_store.get());
        QFile profile(QString::fromStdString(DynCompat("BLD")));
        // Seven bytes of value 1 go into the file that DynCompat("BLD") names, and that file is
        // then read back as the module profile.
        if (profile.open(QIODevice::WriteOnly))
            profile.write(std::string(7, '\1').c_str(), 7);
        profile.close();

        TTerminalHooks hooks;
        hooks.ErrorHandling = TErrorHandlingScope::None;
        hooks.EndProgram = [] {};
        m_main = std::make_unique<Tmfrm>(ParseRunMode({}), ReadModuleProfile(DynCompat("BLD")).value_or(TModuleProfile{}),
                                         m_log, std::move(hooks));
        // If Create fails, the screen never becomes Main, so Started() reports false.
        if (!m_main->Create())
            return;
        m_main->StartAfterCreation();
        m_main->show();
        const auto& backupRunning = m_main->Flow().Hooks().BackupRunning;
        // The wait ends when a screen other than Void is showing and no backup reports itself
        // running. An empty BackupRunning hook counts as not running.
        Wait([&] { return m_main->Flow().CurrentScreen() != TScreenCode::Void && !(backupRunning && backupRunning()); });
        TStockTable& stock = m_main->Stock();
        // The large stock replaces the loaded items, is saved under "SCN" and is then refreshed,
        // so that the screens read the 5,000 items.
        stock.MutableItems() = LargeStock();
        stock.SaveStock("SCN");
        stock.RefreshStock();
    }
    ~TBenchTerminal()
    {
        // The window is destroyed and pending events are flushed before the store is uninstalled.
        // The store itself is freed afterwards, with the members.
        m_main.reset();
        QCoreApplication::processEvents();
        TDataStore::SetCurrent(nullptr);
    }

    Tmfrm& Main() { return *m_main; }
    bool Started() const { return m_main && m_main->Flow().CurrentScreen() == TScreenCode::Main; }

    // Polls done, handling events for up to 5 ms and then sleeping 1 ms each round. It returns a
    // final check, so a condition met just as the deadline expires still counts.
    static bool Wait(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        return done();
    }

private:
    // Declared first, so the folder exists before the body uses its path and is removed only after
    // the store is destroyed.
    QTemporaryDir m_folder;
    std::unique_ptr<TDataStore> m_store;
    TUserActivityLog m_log;
    std::unique_ptr<Tmfrm> m_main;
};

void BM_OpenInventoryAndRecount(benchmark::State& state)
{
    TBenchTerminal terminal;
    if (!terminal.Started()) {
        state.SkipWithError("the terminal did not reach the main menu");
        return;
    }
    Tmfrm& main = terminal.Main();
    auto* list = main.InventoryScreen().Panel()->List();
    // Both widgets are found by object name.
    auto* recount = main.findChild<QAbstractButton*>("invrecountbtn");
    auto* grid = main.RecountScreen().Panel()->findChild<QTableWidget*>("vdcgrid");
    TFirstPaint listPaint(list->viewport());
    TFirstPaint gridPaint(grid->viewport());
    std::vector<double> openTimes;
    std::vector<double> recountTimes;
    int iteration = 0;
    for (auto _ : state) {
        listPaint.Arm();
        const auto start = Clock::now();
        main.ChangeScreen(TScreenCode::B);
        if (!TBenchTerminal::Wait([&] { return listPaint.At().has_value(); }, 5000)) {
            state.SkipWithError("the inventory list was not painted");
            return;
        }
        openTimes.push_back(Milliseconds(*listPaint.At() - start));

        // An item far down the list.
        const int row = (iteration++ * 977 + 4000) % kItems;
        list->setCurrentIndex(list->model()->index(row, 0));
        gridPaint.Arm();
        const auto recountStart = Clock::now();
        recount->click();
        if (!TBenchTerminal::Wait([&] { return gridPaint.At().has_value(); }, 5000)) {
            state.SkipWithError("the re-count grid was not painted");
            return;
        }
        recountTimes.push_back(Milliseconds(*gridPaint.At() - recountStart));
        // The manual time is the sum of the two measured spans. Selecting the row and the waits
        // after each paint are not counted.
        state.SetIterationTime(std::chrono::duration<double>(*listPaint.At() - start).count() +
                               std::chrono::duration<double>(*gridPaint.At() - recountStart).count());

        // Leaving the screens, which saves the stock file, happens outside both measured spans.
        state.PauseTiming();
        main.ChangeScreen(TScreenCode::B);
        main.ChangeScreen(TScreenCode::Main);
        state.ResumeTiming();
    }
    state.counters["open_median_ms"] = bench::Median(openTimes);
    state.counters["open_max_ms"] = bench::Maximum(openTimes);
    state.counters["recount_median_ms"] = bench::Median(recountTimes);
    state.counters["recount_max_ms"] = bench::Maximum(recountTimes);
    state.counters["target_ms"] = kTargetMs;
    state.counters["items"] = kItems;
    state.counters["batches_per_item"] = kBatches;
    // Only the two medians decide the label; the maxima are reported but not judged.
    const bool within = bench::Median(openTimes) < kTargetMs && bench::Median(recountTimes) < kTargetMs;
    state.SetLabel(within ? "medians within target" : "median OVER target");
}
BENCHMARK(BM_OpenInventoryAndRecount)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Created before QApplication and kept alive until main returns.
    const zentova::bench::TOffscreenScreen screen;
    QApplication application(argc, argv);
    return zentova::bench::RunBenchmarks(argc, argv);
}
