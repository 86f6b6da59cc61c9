// Hand-over round trips to the main thread (served by the 5 ms timer, and by a modal wait loop)
// and reader/writer lock acquisition, uncontended and contended.
#include "bench_run.h"

#include "common/implicit_sync.h"
#include "common/implicit_timer.h"
#include "common/mrews_lock.h"
#include "common/thread_x.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace zentova;
using Clock = std::chrono::steady_clock;

// Does one hand-over each time it is asked and times it from queueing to resuming.
class TRoundTripWorker : public TThreadX {
public:
    // Asks for one hand-over, queued after the delay.
    void Ask(std::chrono::microseconds delay)
    {
        std::lock_guard lock(m_mutex);
        m_delay = delay;
        m_asked = true;
        m_done = false;
        m_changed.notify_all();
    }
    bool Done()
    {
        std::lock_guard lock(m_mutex);
        return m_done;
    }
    double LastSeconds()
    {
        std::lock_guard lock(m_mutex);
        return m_lastSeconds;
    }
    void Stop()
    {
        TerminateInto();
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }

protected:
    void ExecuteX() override
    {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_asked || Terminated(); });
                if (Terminated())
                    return;
                m_asked = false;
            }
            std::this_thread::sleep_for(m_delay);
            const auto start = Clock::now();
            ImplicitSynchronize("", [] {}, this);
            const std::chrono::duration<double> took = Clock::now() - start;
            std::lock_guard lock(m_mutex);
            m_lastSeconds = took.count();
            m_done = true;
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::chrono::microseconds m_delay{0}; // written before m_asked under the mutex
    bool m_asked = false;
    bool m_done = false;
    double m_lastSeconds = 0;
};

enum class TServing { Timer, ModalWait };

// Argument 0: each hand-over queued as soon as the last one returned (in step with the serving);
// argument 1: queued at a random moment of the 5 ms interval, as unrelated workers do.
void RoundTrip(benchmark::State& state, TServing serving)
{
    const bool anyMoment = state.range(0) != 0;
    std::mt19937 random(20240917);
    std::uniform_int_distribution<int> phase(0, 4999);
    if (!IsMainThread()) {
        state.SkipWithError("hand-overs are served on the main thread only");
        return;
    }
    if (serving == TServing::Timer)
        EnableImplicitSync(5);
    TRoundTripWorker worker;
    worker.Resume();
    std::vector<double> samples;
    for (auto _ : state) {
        worker.Ask(std::chrono::microseconds(anyMoment ? phase(random) : 0));
        while (!worker.Done()) {
            if (serving == TServing::Timer)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            else
                ModalWaitStep();
        }
        samples.push_back(worker.LastSeconds());
        state.SetIterationTime(samples.back());
    }
    worker.Stop();
    worker.WaitFor();
    if (serving == TServing::Timer)
        DisableImplicitSync();

    std::sort(samples.begin(), samples.end());
    const auto percentile = [&](double p) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(p * samples.size()))] * 1e6;
    };
    state.counters["median_us"] = percentile(0.5);
    state.counters["p99_us"] = percentile(0.99);
    state.SetLabel(serving == TServing::Timer ? "bound: 5 ms timer interval" : "bound: 1 ms wait step");
}

void BM_HandOverRoundTripTimer(benchmark::State& state)
{
    RoundTrip(state, TServing::Timer);
}
BENCHMARK(BM_HandOverRoundTripTimer)->ArgName("any_moment")->Arg(0)->Arg(1)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);

void BM_HandOverRoundTripModalWait(benchmark::State& state)
{
    RoundTrip(state, TServing::ModalWait);
}
BENCHMARK(BM_HandOverRoundTripModalWait)->ArgName("any_moment")->Arg(0)->Arg(1)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Shared by the threads of one run; with one thread the lock is uncontended.
TMultiReadExclusiveWriteSynchronizer g_lock(TLockMode::NonStrict);

void BM_ReadLock(benchmark::State& state)
{
    for (auto _ : state) {
        g_lock.BeginRead();
        g_lock.EndRead();
    }
}
BENCHMARK(BM_ReadLock)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

void BM_WriteLock(benchmark::State& state)
{
    for (auto _ : state) {
        g_lock.BeginWrite();
        g_lock.EndWrite();
    }
}
BENCHMARK(BM_WriteLock)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The timer needs the event loop of the main thread.
    QCoreApplication application(argc, argv);
    return zentova::bench::RunBenchmarks(argc, argv);
}
