// Start-up time of the terminal program: from process start to the first screen shown, with an
// empty data folder and a sales-only module profile (target: under one second), and with the
// large sample shop of 1,000,000 sales and 1,000 stock items and every module (target: under
// one and a half seconds). Each prints the median of its runs against its target.
#include "cups_jobs.h"
#include "sample_shops.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <functional>
#include <vector>

namespace {

using namespace zentova;

const QString kDist = ZENTOVA_BENCH_DIST_DIR;

// A program folder of the terminal: the program and its subroutines from dist, a 1280 x 1024
// offscreen screen, and a data folder that `fill` writes.
void BenchStartUp(benchmark::State& state, const std::function<bool(const QString& root)>& fill, double targetMs)
{
    QTemporaryDir folder;
    const QString root = folder.path();
    QDir().mkpath(root + "/run");
    QDir().mkpath(root + "/dynamic");
    if (!fill(root)) {
        state.SkipWithError("the data folder could not be written");
        return;
    }
    QFile::link(kDist + "/subroutines", root + "/subroutines");
    if (::link(QFile::encodeName(kDist + "/Zentova").constData(), QFile::encodeName(root + "/Zentova").constData()) != 0)
        QFile::copy(kDist + "/Zentova", root + "/Zentova");
    QFile screens(root + "/screens.json");
    screens.open(QIODevice::WriteOnly);
    screens.write(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280, "height": 1024}]})");
    screens.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", root + "/run");
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + root + "/screens.json");

    std::vector<double> times;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QString output;
        QElapsedTimer elapsed;
        elapsed.start();
        process.start(root + "/Zentova", {});
        QDeadlineTimer deadline(20000);
        while (!output.contains("first screen") && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(5);
            output += QString::fromUtf8(process.readAll());
        }
        const double seconds = elapsed.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        if (!output.contains("first screen"))
            state.SkipWithError("the terminal did not reach its first screen");
        process.kill();
        process.waitForFinished();
    }
    state.counters["median_ms"] = bench::Median(times);
    state.counters["target_ms"] = targetMs;
    state.SetLabel(bench::Median(times) < targetMs ? "median within target" : "median OVER target");
}

void BM_StartUpToFirstScreen(benchmark::State& state)
{
    BenchStartUp(
        state,
        [](const QString& root) {
            QFile profile(root + "/dynamic/BLD.dynamic");
            return profile.open(QIODevice::WriteOnly) && profile.write(QByteArray("\0\1\0\0\0\0\0", 7)) == 7;
        },
        1000);
}
BENCHMARK(BM_StartUpToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

void BM_StartUpLargeShop(benchmark::State& state)
{
    std::string error;
    const bench::fs::path shop = bench::LargeShop(error);
    if (shop.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The shop's printers must be there, or the start-up stops at the missing-printer warnings.
    if (!bench::QueuesInstalled({"Receipt", "Kitchen", "Bar"})) {
        state.SkipWithError("the CUPS-PDF queues Receipt, Kitchen and Bar are not installed (scripts/test sets them up)");
        return;
    }
    BenchStartUp(
        state,
        [&shop](const QString& root) {
            bench::CopyShop(shop, root.toStdString());
            return true;
        },
        1500);
}
BENCHMARK(BM_StartUpLargeShop)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
