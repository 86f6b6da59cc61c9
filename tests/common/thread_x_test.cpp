/*
 * Checks the TThreadX worker life cycle through small workers whose bodies are test lambdas. Each
 * worker starts suspended, runs after Resume, and is joined with WaitFor before its results are
 * read. The tests cover a stop request made before start and TermSleep cut short by TerminateInto.
 * They also cover free-on-terminate deleting the object on its own thread, the reports an
 * exception from the body gives at its end and at its freeing, and the helpers that tell threads
 * apart.
 */
#include "common/exception.h"
#include "common/thread_x.h"
#include "worker_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zentova {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::ReportCapture;
using testing::TProbeWorker;

// Its body only calls the given function, so each case chooses what leaves ExecuteX.
class TFailingWorker : public TThreadX {
public:
    explicit TFailingWorker(std::function<void()> raise) : m_raise(std::move(raise)) {}

protected:
    void ExecuteX() override { m_raise(); }

private:
    std::function<void()> m_raise;
};

TEST(ThreadXTest, StopAskedBeforeStartIsSeenOnEntry)
{
    // The same check runs with and without a stop request before Resume; the body stores 1 or 0,
    // so the starting -1 would show a body that never ran.
    for (const bool stopFirst : {true, false}) {
        std::atomic<int> terminatedOnEntry{-1};
        TProbeWorker worker([&](TProbeWorker& self) { terminatedOnEntry = self.Terminated() ? 1 : 0; });
        // A new worker is suspended, which lets TerminateInto be asked before the body starts.
        EXPECT_TRUE(worker.Suspended());
        if (stopFirst)
            worker.TerminateInto();
        // The request waits for the body: the thread object itself is not terminated yet.
        EXPECT_FALSE(worker.Terminated());
        worker.Resume();
        worker.WaitFor();
        EXPECT_EQ(terminatedOnEntry, stopFirst ? 1 : 0) << "stop before start: " << stopFirst;
    }
}

TEST(ThreadXTest, TermSleepEndsOnStopRequest)
{
    std::promise<void> sleeping;
    std::atomic<bool> shortSleepResult{true};
    std::atomic<bool> longSleepResult{false};
    std::atomic<long long> shortSleepMs{0};
    TProbeWorker worker([&](TProbeWorker& self) {
        const auto start = Clock::now();
        // No stop has been asked yet, so the 30 ms sleep runs out and returns false.
        shortSleepResult = self.CallTermSleep(30);
        shortSleepMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        // Tells the test thread the short sleep is over, so the stop request comes during the long
        // sleep.
        sleeping.set_value();
        longSleepResult = self.CallTermSleep(100000);
    });
    worker.Resume();
    sleeping.get_future().wait();
    EXPECT_FALSE(shortSleepResult);
    EXPECT_GE(shortSleepMs, 30);

    const auto asked = Clock::now();
    worker.TerminateInto();
    worker.WaitFor();
    // Meant to answer within about 10 ms; the bound only has to tell an answer from the full sleep.
    EXPECT_LT(Clock::now() - asked, 2s);
    // True from the 100000 ms sleep shows it ended on the stop request rather than running out.
    EXPECT_TRUE(longSleepResult);
}

TEST(ThreadXTest, SelfFreeingWorkerIsFreedOnItsOwnThread)
{
    std::promise<TThreadId> freedOn;
    auto future = freedOn.get_future();
    std::atomic<TThreadId> bodyThread{0};
    // Never deleted by the test: the body turns on free-on-terminate, so the worker frees itself
    // after the body ends.
    auto* worker = new TProbeWorker([&](TProbeWorker& self) {
        bodyThread = CurrentThread();
        self.SetFreeOnTerminate(true);
    });
    // The destructor calls this, so the promise receives the id of the thread doing the freeing.
    worker->m_onFree = [&] { freedOn.set_value(CurrentThread()); };
    worker->Resume();
    // ASSERT, so a worker that is never freed fails after 10 s instead of blocking the test in
    // future.get.
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    const TThreadId freedThread = future.get();
    EXPECT_EQ(freedThread, bodyThread.load());
    EXPECT_FALSE(EqualThreads(freedThread, CurrentThread()));
}

TEST(ThreadXTest, ErrorsOfTheBodyReachTheReporter)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::string reportedAtEnd;  // reported when the body ends
        std::string reportedAtFree; // reported when the thread object is freed
    };
    const std::string suffix = " (TThreadX says: occurred in thread class TFailingWorker)";
    // A thrown EConvertError or std::runtime_error is reported once when the body ends, as its
    // class name or as Exception. A thrown int reports nothing then and one ObjectlessException
    // line only when the object is deleted.
    const std::vector<Case> cases = {
        {"own exception", [] { throw EConvertError("Bad value"); }, "EConvertError: Bad value" + suffix, ""},
        {"standard exception", [] { throw std::runtime_error("disk gone"); }, "Exception: disk gone" + suffix, ""},
        {"not an exception", [] { throw 42; }, "", "ObjectlessException: "},
    };
    for (const Case& c : cases) {
        // A fresh capture per case restores the previous reporter when it goes out of scope.
        ReportCapture capture;
        auto* worker = new TFailingWorker(c.raise);
        worker->Resume();
        worker->WaitFor();
        EXPECT_TRUE(worker->Finished()) << c.name;
        // Read before delete, so reports made while freeing can be told apart from those made at
        // the end of the body.
        const auto atEnd = capture.Reports();
        delete worker;
        const auto atFree = capture.Reports();
        if (c.reportedAtEnd.empty())
            EXPECT_TRUE(atEnd.empty()) << c.name;
        else
            EXPECT_EQ(atEnd, std::vector<std::string>{c.reportedAtEnd}) << c.name;
        const std::vector<std::string> expectedAll =
            c.reportedAtEnd.empty() ? std::vector<std::string>{c.reportedAtFree} : atEnd;
        EXPECT_EQ(atFree, expectedAll) << c.name;
    }
}

TEST(ThreadXTest, ThreadIdentities)
{
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(EqualThreads(CurrentThread(), MainThread()));
    std::atomic<TThreadId> workerId{0};
    std::atomic<bool> workerSeesMain{true};
    TProbeWorker worker([&](TProbeWorker&) {
        workerId = CurrentThread();
        workerSeesMain = IsMainThread();
    });
    // ThreadID reads 0 before Resume has started the thread.
    EXPECT_EQ(worker.ThreadID(), 0);
    worker.Resume();
    worker.WaitFor();
    EXPECT_EQ(worker.ThreadID(), workerId.load());
    EXPECT_FALSE(EqualThreads(workerId, CurrentThread()));
    EXPECT_FALSE(workerSeesMain);
}

} // namespace
} // namespace zentova
