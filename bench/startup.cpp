// Start-up time of the terminal program: from process start to the first screen shown, with an
// empty data folder and a sales-only module profile. Target: under one second.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

const QString kDist = ZENTOVA_BENCH_DIST_DIR;

void BM_StartUpToFirstScreen(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString root = folder.path();
    QDir().mkpath(root + "/run");
    QDir().mkpath(root + "/dynamic");
    QFile::link(kDist + "/subroutines", root + "/subroutines");
    if (::link(QFile::encodeName(kDist + "/Zentova").constData(), QFile::encodeName(root + "/Zentova").constData()) != 0)
        QFile::copy(kDist + "/Zentova", root + "/Zentova");
    QFile profile(root + "/dynamic/BLD.dynamic");
    profile.open(QIODevice::WriteOnly);
    profile.write(QByteArray("\0\1\0\0\0\0\0", 7));
    profile.close();
    QFile screens(root + "/screens.json");
    screens.open(QIODevice::WriteOnly);
    screens.write(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280, "height": 1024}]})");
    screens.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", root + "/run");
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + root + "/screens.json");

    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QString output;
        process.start(root + "/Zentova", {});
        QDeadlineTimer deadline(20000);
        while (!output.contains("first screen") && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(5);
            output += QString::fromUtf8(process.readAll());
        }
        state.PauseTiming();
        if (!output.contains("first screen"))
            state.SkipWithError("the terminal did not reach its first screen");
        process.kill();
        process.waitForFinished();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
