// A receipt printed on a CUPS-PDF queue (the test script's "Receipt"): the time from
// PrintDocument to the job accepted by CUPS, and the longest the main thread's event loop went
// without a turn while the print ran. The peer is the whole print done with Qt's own CUPS
// printing on the main thread, in the same run.
#include "bench_run.h"
#include "cups_jobs.h"

#include "common/implicit_timer.h"
#include "printing/printers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace zentova;
using bench::Clock;
using bench::Median;
using bench::TTimedPrintSystem;

// The CUPS queue both benchmarks print on. It is checked before each run, and main removes its
// PDFs at the end.
constexpr const char* kQueue = "Receipt";
// Every job title starts with this prefix and a running number (the peer adds "peer-"), so main's
// clean-up finds all of them by one prefix.
constexpr const char* kTitlePrefix = "zentova-bench-";

// A receipt as the renderer makes them: 194 + 14 pixels wide, 40 rows of text.
QImage ReceiptPicture()
{
    // The width is 208 (194 + 14), and the height is 40 rows of 14 plus 8, which is 568.
    QImage picture(208, 40 * 14 + 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int row = 0; row < 40; ++row)
        painter.drawText(7, 8 + (row + 1) * 14, QStringLiteral("Item %1          2   12.50").arg(row));
    return picture;
}

// Turns of the event loop: the longest gap between two turns of a 1 ms timer.
class TStallWatch {
public:
    // A precise 1 ms timer, so any gap much longer than 1 ms between ticks means the event loop
    // was busy elsewhere.
    TStallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    // Resets the longest gap and takes the start as the last turn, so a stall that begins at once
    // still counts.
    void Start()
    {
        m_longest = 0;
        m_last = Clock::now();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    double LongestMs() const { return m_longest; }
    // Keeps the largest gap between consecutive ticks. For example, ticks at 0, 1 and 25 ms give
    // 24.
    void Tick()
    {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
    }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

bool QueueInstalled()
{
    return bench::QueuesInstalled({kQueue});
}

// Sets the median and the maximum of each of the three series: the main thread's step, time to
// acceptance, and the longest stall.
void Report(benchmark::State& state, const std::vector<double>& accepted, const std::vector<double>& stalls,
            const std::vector<double>& steps)
{
    state.counters["open_to_page_median_ms"] = Median(steps);
    state.counters["open_to_page_max_ms"] = bench::Maximum(steps);
    state.counters["accepted_median_ms"] = Median(accepted);
    state.counters["accepted_max_ms"] = bench::Maximum(accepted);
    state.counters["stall_max_ms"] = bench::Maximum(stalls);
    state.counters["stall_median_ms"] = Median(stalls);
}

void BM_PrintDocumentReceipt(benchmark::State& state)
{
    if (!QueueInstalled()) {
        state.SkipWithError("the CUPS-PDF queue Receipt is not installed (scripts/test sets it up)");
        return;
    }
    EnableImplicitSync(5);
    auto system = std::make_shared<TTimedPrintSystem>();
    TSettings settings;
    TCategoryPrinters categories;
    TPrinters printers(settings, categories, system);
    const QImage picture = ReceiptPicture();
    TStallWatch watch;
    std::vector<double> accepted, stalls, steps;
    int number = 0;
    for (auto _ : state) {
        // Clears AcceptedAt so that 0 means this iteration's job has not yet been accepted.
        system->Reset();
        const auto start = Clock::now();
        watch.Start();
        printers.PrintDocument(picture, kTitlePrefix + std::to_string(++number), kQueue, {});
        // Turns the event loop so the stall watch ticks and the print can proceed, stopping at
        // acceptance or 10 s after the start.
        while (system->AcceptedAt() == 0 && Clock::now() - start < std::chrono::seconds(10))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        watch.Stop();
        // AcceptedAt is a tick count of Clock's duration, made into a time point that can be
        // compared with start.
        const Clock::time_point acceptedAt{Clock::duration(system->AcceptedAt())};
        if (system->AcceptedAt() == 0) {
            state.SkipWithError("a job was not accepted within 10 s");
            break;
        }
        // The iteration's time runs from the call to acceptance. For example, 0.045 s is recorded
        // as 45 ms.
        const double seconds = std::chrono::duration<double>(acceptedAt - start).count();
        state.SetIterationTime(seconds);
        accepted.push_back(seconds * 1000);
        stalls.push_back(watch.LongestMs());
        steps.push_back(system->StepMs());
    }
    // Pairs with EnableImplicitSync(5) before the printers were made, so the setting covers only
    // this benchmark.
    DisableImplicitSync();
    Report(state, accepted, stalls, steps);
    state.SetLabel("targets: accepted < 100 ms median, stall <= 20 ms");
}

// The peer: the whole print with Qt's CUPS printing on the main thread, as if the hand-over ran
// everything.
void BM_QPrinterOnMainThread(benchmark::State& state)
{
    if (!QueueInstalled()) {
        state.SkipWithError("the CUPS-PDF queue Receipt is not installed (scripts/test sets it up)");
        return;
    }
    const QImage picture = ReceiptPicture();
    std::vector<double> accepted, stalls;
    int number = 0;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        // The printer lookup is inside the timed part, since the peer does the whole print per
        // iteration.
        const QPrinterInfo info = QPrinterInfo::printerInfo(kQueue);
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setPageSize(info.defaultPageSize());
        printer.setDocName(QString::fromStdString(kTitlePrefix + std::string("peer-") + std::to_string(++number)));
        QPainter painter(&printer);
        // The picture is scaled to the printer's width, keeping its proportions. For example, a
        // width of 4800 gives 4800 * 568 / 208 = 13107 in integer division.
        painter.drawImage(QRect(0, 0, printer.width(), printer.width() * picture.height() / picture.width()), picture);
        painter.end();
        const double seconds = elapsed.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        accepted.push_back(seconds * 1000);
        // Everything ran on the main thread with no event loop turn, so the whole print counts as
        // the stall.
        stalls.push_back(seconds * 1000);
        // Runs the events that piled up during the print, after its time has been taken.
        QCoreApplication::processEvents();
    }
    // The stall series also stands in for the steps, so the peer's open-to-page figures equal its
    // whole print.
    Report(state, accepted, stalls, stalls);
}

// Both report the times given to SetIterationTime, over a fixed 60 iterations each.
BENCHMARK(BM_PrintDocumentReceipt)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPrinterOnMainThread)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Keeps a platform that was already chosen, and otherwise uses offscreen. It must be set
    // before the QApplication exists.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    // On a failed run, main returns at once and leaves the PDFs in place.
    if (const int result = zentova::bench::RunBenchmarks(argc, argv); result != 0)
        return result;
    bench::RemoveBenchmarkPdfs(kQueue, {kTitlePrefix});
    return 0;
}
