// The sale screens drawn at the scale of a large display: a touch on the sale screen until the
// display has repainted what it changed (target: under 1 ms median), and "Cash Up Now" from the
// touch on the confirmation's "Y" until the sign-in screen is drawn for the next waiter, the sale
// saved (target: under 30 ms median). Touches go to the display where the controls are drawn.
// Each program runs them at one display size (sales_display_1080p.cpp, sales_display_1440p.cpp).
#pragma once

#include "bench_run.h"
#include "bench_terminal.h"
#include "cups_jobs.h"
#include "sample_shops.h"

#include "common/ui/click_area.h"
#include "common/ui/touch_keypad.h"
#include "printing/document_printer.h"
#include "sales/tables.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_payment.h"
#include "shell/display_scale.h"
#include "shell/ui/sales_display.h"
#include "shell/ui/shell_host.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QMouseEvent>
#include <QTimer>

#include <unistd.h>

namespace zentova::bench {

// A printer that takes every document at once: the figures are the screens', the printing is
// measured by the road-of-sale benchmarks.
class TTakingPrinter : public TDocumentPrinter {
public:
    void GetReceiptPrinter(TPrinterOptionData&, std::string& printerName) const override { printerName = "Receipt"; }
    void PrintDocument(const QImage&, const std::string&, const std::string&, const TPrinterOptionData&, double, double,
                       double) override
    {
    }
};

// Counts the paintings of the display.
class TDisplayPaints : public QObject {
public:
    // Counting starts at construction, so paints from before the filter is installed are never
    // counted.
    explicit TDisplayPaints(QWidget* viewport) { viewport->installEventFilter(this); }
    int Count() const { return m_count; }
    Clock::time_point Last() const { return m_last; }

protected:
    // Returns false so every paint still reaches the viewport; the time is taken as the paint
    // event arrives, before the viewport draws.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++m_count;
            m_last = Clock::now();
        }
        return false;
    }

private:
    int m_count = 0;
    // Stays the default time point until the first paint, which the cash-up loop must allow for.
    Clock::time_point m_last;
};

// Where the display draws `control` of the main window.
inline QPoint DrawnAt(Tmfrm& main, const QWidget* control)
{
    // The main window is drawn scaled into a place on the screen, so the control's centre is taken
    // in the main window's coordinates and carried through that place and scale; e.g. a 80 x 30
    // control at (100, 40) in the main window has its centre at (140, 55) before scaling.
    const QRect display = QGuiApplication::primaryScreen()->geometry();
    const double scale = SalesDisplayScale(display.size());
    const QRect place = ScaledPlace(display, main.size(), scale);
    const QPointF centre = QPointF(control->mapTo(&main, QPoint(0, 0))) + QPointF(control->width(), control->height()) / 2;
    return ToDisplay(place, scale, centre);
}

// Both events name the left button; only the press reports it held, as a release reports the
// buttons still down after it.
inline void SendMouse(QWidget* viewport, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    // sendEvent delivers at once, so the press and its handling are done before this returns.
    QApplication::sendEvent(viewport, &event);
}

inline void Touch(Tmfrm& main, QWidget* viewport, const QWidget* control)
{
    // DrawnAt gives a point on the screen, which is turned into the viewport's own coordinates;
    // press and release at that one point make a tap.
    const QPoint at = viewport->mapFromGlobal(DrawnAt(main, control));
    SendMouse(viewport, QEvent::MouseButtonPress, at);
    SendMouse(viewport, QEvent::MouseButtonRelease, at);
}

// The printer lives as long as the run and is lent to the main window until EndRun takes it back.
struct TDisplayRun {
    std::filesystem::path root;
    std::unique_ptr<TBenchTerminal> terminal;
    TTakingPrinter printer;
};

// The sample shop's terminal on the sale screen of table 3, on the sales display.
inline bool StartOnSaleScreen(TDisplayRun& run, benchmark::State& state, const char* folder)
{
    // A fresh folder per run; the sample shop tool writes the small shop under
    // root/program/dynamic, as no options are passed.
    run.root = MakeFolder(std::filesystem::temp_directory_path(), folder);
    if (!RunSampleShop(run.root / "program", "", run.root / "sampleshop.log")) {
        state.SkipWithError("the sample shop tool failed");
        return false;
    }
    run.terminal = std::make_unique<TBenchTerminal>(run.root);
    // Checked in order and stopped at the first failure; the sales display must exist, as both
    // benchmarks touch through its viewport.
    if (!run.terminal->Started() || !run.terminal->OpenTable3() || !run.terminal->Main().Host().SalesDisplay()) {
        state.SkipWithError("the terminal did not reach the sale screen of table 3 on the sales display");
        return false;
    }
    run.terminal->Main().SetDocumentPrinter(&run.printer);
    return true;
}

inline void EndRun(TDisplayRun& run)
{
    // Called even when the start failed, so the terminal may be missing; the printer is detached
    // before the terminal is destroyed.
    if (run.terminal)
        run.terminal->Main().SetDocumentPrinter(nullptr);
    run.terminal.reset();
    // Removes the whole run folder, sample shop included.
    std::filesystem::remove_all(run.root);
}

inline void BM_TouchToRepaint(benchmark::State& state)
{
    TDisplayRun run;
    std::vector<double> times;
    if (StartOnSaleScreen(run, state, "zentova-bench-display-touch")) {
        Tmfrm& main = run.terminal->Main();
        QWidget* viewport = main.Host().SalesDisplay()->viewport();
        // A category button: touching it shows its items, the sale screen's commonest touch.
        auto* first = main.findChild<QPushButton*>("Hot Drinks");
        auto* second = main.findChild<QPushButton*>("Cold Drinks");
        // Made after the sale screen is up; the processEvents below lets paints still waiting from
        // opening the table go before the first touch is counted.
        const TDisplayPaints paints(viewport);
        QCoreApplication::processEvents();
        int touch = 0;
        for (auto _ : state) {
            // Alternates the two buttons (touch 0 Hot Drinks, 1 Cold Drinks, 2 Hot Drinks), so
            // each touch changes the items shown.
            QPushButton* button = touch++ % 2 == 0 ? first : second;
            const int before = paints.Count();
            const auto start = Clock::now();
            Touch(main, viewport, button);
            // Pumps events until the first paint after the touch, or gives up after one second.
            while (paints.Count() == before && Clock::now() - start < std::chrono::seconds(1))
                QCoreApplication::processEvents();
            // The span runs from just before the touch to the arrival of the first paint after it.
            const auto end = paints.Last();
            if (paints.Count() == before) {
                state.SkipWithError("the display was not repainted");
                break;
            }
            // Manual time in seconds for the benchmark library; the same span in milliseconds is
            // kept for the median.
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            times.push_back(Milliseconds(end - start));
        }
        state.counters["scale"] = main.Host().SalesDisplay()->Scale();
    }
    EndRun(run);
    // Reported after EndRun, also when the run was skipped with no times.
    ReportMedian(state, times, 1);
}

// Answers the payment's prompts by touch: "Cash", gratuity 0, tendered 50, and at the
// confirmation the touch on "Y" that starts the clock.
class TCashUpByTouch {
public:
    // The timer fires only while the benchmark pumps events, every 2 ms; destroying the object
    // stops it, so no touches follow the measured loop.
    TCashUpByTouch(Tmfrm& main, QWidget* viewport, Clock::time_point& confirmed)
        : m_main(main), m_viewport(viewport), m_confirmed(confirmed)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
        m_timer.start(2);
    }

private:
    // Touches the named keys of the active keypad in order; a name the keypad lacks is skipped.
    void Keys(std::initializer_list<const char*> names)
    {
        TTouchKeypadPanel* keypad = ActiveTouchKeypad();
        for (const char* name : names)
            if (auto* key = keypad->findChild<QPushButton*>(name))
                Touch(m_main, m_viewport, key);
    }
    // The type prompt is answered first by its first label; a keypad is answered only while
    // visible and still pending, so an answer given is not repeated on the next tick.
    void Step()
    {
        TPaymentTypePrompt* prompt = m_main.Payment().Panel().TypePrompt();
        if (prompt->isVisible()) {
            Touch(m_main, m_viewport, prompt->Labels().front());
            return;
        }
        TTouchKeypadPanel* keypad = ActiveTouchKeypad();
        if (!keypad || !keypad->isVisible() || keypad->State().Outcome() != TTouchOutcome::Pending)
            return;
        switch (keypad->State().Options().picture) {
        case TKeypadPicture::Gratuity: Keys({"pay0btn", "payyesbtn"}); break;
        // Keys 5 then 0 enter a tendered 50, then yes.
        case TKeypadPicture::AmountTendered: Keys({"pay5btn", "pay0btn", "payyesbtn"}); break;
        case TKeypadPicture::ConfirmCashup:
            // Taken just before the touch on yes, so its handling is inside the measured span.
            m_confirmed = Clock::now();
            Keys({"payyesbtn"});
            break;
        // Any other keypad is declined, so the payment does not wait on it.
        default: keypad->Press(TKeypadKey::No); break;
        }
    }

    Tmfrm& m_main;
    QWidget* m_viewport;
    // Written by Step; the caller's time point must outlive this object.
    Clock::time_point& m_confirmed;
    QTimer m_timer;
};

inline void BM_CashUpNowToScreenFree(benchmark::State& state)
{
    TDisplayRun run;
    std::vector<double> times;
    if (StartOnSaleScreen(run, state, "zentova-bench-display-cashup")) {
        Tmfrm& main = run.terminal->Main();
        QWidget* viewport = main.Host().SalesDisplay()->viewport();
        const TDisplayPaints paints(viewport);
        for (auto _ : state) {
            // Setup is not measured: the table is opened again when the last cash-up left the sale
            // screen, and two items give each cash-up a sale to save.
            state.PauseTiming();
            if (main.Flow().CurrentScreen() != TScreenCode::Sales && !run.terminal->OpenTable3()) {
                state.SkipWithError("table 3 did not open again");
                break;
            }
            run.terminal->Touch("Latte");
            run.terminal->Touch("Cola");
            QCoreApplication::processEvents();
            state.ResumeTiming();
            Clock::time_point confirmed{};
            Clock::time_point free{};
            {
                TCashUpByTouch answers(main, viewport, confirmed);
                Touch(main, viewport, main.findChild<QPushButton*>("salcashnowbtn"));
                const auto deadline = Clock::now() + std::chrono::seconds(20);
                // Free: the sign-in screen is shown and the display has drawn it.
                while (Clock::now() < deadline) {
                    QCoreApplication::processEvents();
                    // A paint later than the default time point proves nothing, hence the separate
                    // check that the confirmation was touched; the payment must also be over.
                    if (main.Flow().CurrentScreen() == TScreenCode::Login && paints.Last() > confirmed &&
                        confirmed != Clock::time_point{} && !main.Payment().Running()) {
                        free = paints.Last();
                        break;
                    }
                }
            }
            // Still the default only when the 20 s deadline passed first.
            if (free == Clock::time_point{}) {
                state.SkipWithError("the sign-in screen did not come back within 20 s");
                break;
            }
            state.SetIterationTime(std::chrono::duration<double>(free - confirmed).count());
            times.push_back(Milliseconds(free - confirmed));
        }
        // Records the sales counter after all cash-ups.
        state.counters["sales_saved"] = main.Tables().TransactionCounter();
    }
    EndRun(run);
    ReportMedian(state, times, 30);
}

// Runs the benchmarks with the offscreen screen at `size` (whatever screen the caller's
// environment gives), named after the size.
inline int RunAtDisplaySize(int argc, char** argv, QSize size)
{
    // The process id keeps concurrent programs from sharing a screen file.
    const QString config = QDir::tempPath() + "/zentova-bench-display-" + QString::number(::getpid()) + ".json";
    QFile screen(config);
    if (screen.open(QIODevice::WriteOnly | QIODevice::Truncate))
        screen.write(QString(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": %1, "height": %2,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                         .arg(size.width())
                         .arg(size.height())
                         .toUtf8());
    screen.close();
    // Must be set before the QApplication below is made, as Qt picks its platform at that point.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    int result = 0;
    {
        // Scoped so the application is gone before the screen file is removed.
        QApplication application(argc, argv);
        // E.g. 1920 x 1080 gives the names BM_TouchToRepaint/1920x1080 and
        // BM_CashUpNowToScreenFree/1920x1080.
        const std::string suffix = "/" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        benchmark::RegisterBenchmark(("BM_TouchToRepaint" + suffix).c_str(), BM_TouchToRepaint)
            ->UseManualTime()
            ->Iterations(300)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_CashUpNowToScreenFree" + suffix).c_str(), BM_CashUpNowToScreenFree)
            ->UseManualTime()
            ->Iterations(40)
            ->Unit(benchmark::kMillisecond);
        result = RunBenchmarks(argc, argv);
    }
    QFile::remove(config);
    return result;
}

} // namespace zentova::bench
