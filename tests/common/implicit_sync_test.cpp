/*
 * Tests how methods are handed from worker threads to the main thread. A worker calling
 * ImplicitSynchronize blocks until the main thread runs its method, through ModalWaitUntil,
 * ServeImplicitQueue, ImplicitCheckSynchronize or a timer started by EnableImplicitSync. Waiting
 * requests sit in one queue tagged with a group name that is matched without regard to case.
 * FindGroupByName gives the queue position of a group's newest waiting request, or -1. Exceptions
 * thrown by the method reach the worker wrapped in DeferredException, and VCLSyncTerminate stops a
 * worker while still serving it, nulling the caller's pointer.
 */
#include "common/implicit_sync.h"
#include "common/implicit_timer.h"
#include "common/sync_terminate.h"
#include "worker_probe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zentova {
namespace {

using namespace std::chrono_literals;
using testing::TProbeWorker;

// Waits without serving the queue; false when the condition did not come true in time.
bool WaitWithoutServing(const std::function<bool()>& condition, std::chrono::seconds limit = 10s)
{
    // Polls every millisecond without serving the queue, so blocked workers stay blocked and the
    // tests can inspect the queue meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A worker that hands one method over under a group name and keeps what it met.
std::unique_ptr<TProbeWorker> StartHandOver(const std::string& groupName, TThreadMethod method)
{
    // The name and method are captured by value so that they outlive this call, and the worker
    // passes itself as the thread argument.
    auto worker = std::make_unique<TProbeWorker>([groupName, method](TProbeWorker& self) {
        ImplicitSynchronize(groupName, method, &self);
    });
    worker->Resume();
    return worker;
}

QCoreApplication& Application()
{
    // Static so that argc, argv and the single application object outlive every test;
    // QCoreApplication needs argc and argv to stay valid while it exists.
    static int argc = 1;
    static char name[] = "common_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

TEST(ImplicitSyncTest, WorkerBlocksUntilTheMainThreadHasRunItsMethod)
{
    std::atomic<TThreadId> ranOn{0};
    std::atomic<bool> seenAfterReturn{false};
    TProbeWorker worker([&](TProbeWorker& self) {
        ImplicitSynchronize("", [&] { ranOn = CurrentThread(); }, &self);
        seenAfterReturn = ranOn != 0;
    });
    worker.Resume();
    // Position 0 shows that the worker is queued and blocked, and it cannot have finished because
    // nothing has served it yet.
    ASSERT_TRUE(WaitWithoutServing([] { return FindGroupByName("") == 0; }));
    EXPECT_FALSE(worker.Finished());
    // ModalWaitUntil serves the queue while it waits, so the method runs here on the main thread
    // and the worker can then end.
    ModalWaitUntil([&] { return worker.Finished(); });
    EXPECT_EQ(ranOn, MainThread());
    EXPECT_TRUE(seenAfterReturn);
    // A served request leaves the queue.
    EXPECT_EQ(FindGroupByName(""), -1);
}

TEST(ImplicitSyncTest, ErrorsOfTheMethodAreRaisedInTheWorker)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::string expected; // what the worker catches
    };
    // A thrown exception arrives as DeferredException, whose description prefixes the original
    // one. A thrown value that is not an exception, such as the int 42, reaches the worker as
    // itself.
    const std::vector<Case> cases = {
        {"own exception", [] { throw EConvertError("Bad value"); }, "DeferredException: EConvertError: Bad value"},
        {"standard exception", [] { throw std::out_of_range("index 7"); }, "DeferredException: Exception: index 7"},
        {"other object", [] { throw 42; }, "int 42"},
    };
    for (const Case& c : cases) {
        std::string caught;
        TProbeWorker worker([&](TProbeWorker& self) {
            try {
                ImplicitSynchronize("", c.raise, &self);
                caught = "nothing";
            } catch (const DeferredException& error) {
                caught = DescribeException(error);
            } catch (int value) {
                caught = "int " + std::to_string(value);
            }
        });
        worker.Resume();
        // The main thread serves it undisturbed.
        ModalWaitUntil([&] { return worker.Finished(); });
        // Waits for the worker before caught is read.
        worker.WaitFor();
        EXPECT_EQ(caught, c.expected) << c.name;
    }
}

TEST(ImplicitSyncTest, NewestRequestOfTheGroupIsServedFirst)
{
    std::vector<std::string> order; // written on the main thread only
    // Each start waits until its request is queued, so the queue holds oldest at 0, network at 1
    // and newest at 2.
    auto oldest = StartHandOver("", [&] { order.push_back("oldest"); });
    ASSERT_TRUE(WaitWithoutServing([] { return FindGroupByName("") == 0; }));
    auto network = StartHandOver("Net", [&] { order.push_back("network"); });
    ASSERT_TRUE(WaitWithoutServing([] { return FindGroupByName("NET") == 1; }));
    auto newest = StartHandOver("", [&] { order.push_back("newest"); });
    ASSERT_TRUE(WaitWithoutServing([] { return FindGroupByName("") == 2; }));
    EXPECT_EQ(FindGroupByName("net"), 1);
    EXPECT_EQ(FindGroupByName("other"), -1);

    // Each call serves one request of the named group, newest first, and returns false once the
    // group has none. Serving both default requests moves the Net request to position 0.
    EXPECT_TRUE(ImplicitCheckSynchronize(""));
    EXPECT_TRUE(ImplicitCheckSynchronize(""));
    EXPECT_FALSE(ImplicitCheckSynchronize(""));
    EXPECT_EQ(FindGroupByName("Net"), 0);
    EXPECT_TRUE(ImplicitCheckSynchronize("nEt"));
    EXPECT_FALSE(ImplicitCheckSynchronize("Net"));
    EXPECT_EQ(order, (std::vector<std::string>{"newest", "oldest", "network"}));
}

TEST(ImplicitSyncTest, OnTheMainThreadTheMethodRunsAtOnce)
{
    TThreadId ranOn = 0;
    // On the main thread with no worker, nothing is queued: the method runs inline, and its
    // exception is still wrapped in DeferredException.
    ImplicitSynchronize("", [&] { ranOn = CurrentThread(); }, nullptr);
    EXPECT_EQ(ranOn, MainThread());
    EXPECT_THROW(ImplicitSynchronize("", [] { throw EConvertError("Bad value"); }, nullptr), DeferredException);
}

TEST(ImplicitSyncTest, ServiceStopsWhenItsBudgetIsSpent)
{
    std::vector<std::unique_ptr<TProbeWorker>> workers;
    for (int i = 0; i < 3; ++i) {
        workers.push_back(StartHandOver("", [] { std::this_thread::sleep_for(30ms); }));
        ASSERT_TRUE(WaitWithoutServing([i] { return FindGroupByName("") == i; }));
    }
    // Each method sleeps 30 ms, so a 40 ms budget stops after serving one or two of them. The
    // return value is the number served, and the long budget then serves the rest.
    const int served = ServeImplicitQueue(40ms);
    EXPECT_GE(served, 1);
    EXPECT_LT(served, 3);
    EXPECT_EQ(ServeImplicitQueue(10s), 3 - served);
}

TEST(ImplicitSyncTest, TimerServesTheQueueUntilDisabled)
{
    QCoreApplication& application = Application();
    // Called from a thread other than the main one, both functions throw an Exception naming the
    // operation, and the timer stays off.
    for (const char* operation : {"EnableImplicitSync", "DisableImplicitSync"}) {
        std::string message;
        std::thread other([&] {
            try {
                if (std::string(operation) == "EnableImplicitSync")
                    EnableImplicitSync(5);
                else
                    DisableImplicitSync();
            } catch (const Exception& error) {
                message = DescribeException(error);
            }
        });
        other.join();
        EXPECT_EQ(message, std::string("Exception: ") + operation + " must be called from VCL thread.");
    }
    EXPECT_FALSE(ImplicitSyncEnabled());

    EnableImplicitSync(5);
    ASSERT_TRUE(ImplicitSyncEnabled());
    std::atomic<bool> ran{false};
    auto served = StartHandOver("", [&] { ran = true; });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!served->Finished() && std::chrono::steady_clock::now() < deadline)
        application.processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(ran);

    DisableImplicitSync();
    EXPECT_FALSE(ImplicitSyncEnabled());
    auto unserved = StartHandOver("", [] {});
    // With the timer disabled, the request stays queued through 50 ms of a running event loop and
    // is served only by the explicit call below.
    ASSERT_TRUE(WaitWithoutServing([] { return FindGroupByName("") == 0; }));
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(FindGroupByName(""), 0);
    EXPECT_TRUE(ImplicitCheckSynchronize(""));
}

// A hand-over is served at the event loop's next turn, not at the timer's next tick: with a tick
// ten seconds away, the worker is released while the loop runs (that nothing is served once the
// timer is gone is the test above).
TEST(ImplicitSyncTest, AHandOverWakesTheEventLoopWhileTheTimerRuns)
{
    QCoreApplication& application = Application();
    EnableImplicitSync(10000);
    // Three hand-overs in a row, each of which must be served well before the 10000 ms tick.
    for (int handOver = 0; handOver < 3; ++handOver) {
        std::atomic<bool> ran{false};
        auto served = StartHandOver("", [&] { ran = true; });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!served->Finished() && std::chrono::steady_clock::now() < deadline)
            application.processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_TRUE(ran) << "hand-over " << handOver;
        // Released in any case, so that a failure ends here.
        while (!served->Finished())
            ServeImplicitQueue(10ms);
    }
    DisableImplicitSync();
}

TEST(ImplicitSyncTest, ModalWaitProcessesPendingEvents)
{
    Application();
    bool fired = false;
    // A zero-delay timer fires only when events are processed, so the wait ends only if
    // ModalWaitUntil processes them.
    QTimer::singleShot(0, [&] { fired = true; });
    ModalWaitUntil([&] { return fired; });
    EXPECT_TRUE(fired);
}

TEST(VCLSyncTerminateTest, StopsAWorkerThatKeepsHandingOver)
{
    std::atomic<int> served{0};
    // The worker keeps handing over until it sees that it has been terminated.
    auto* worker = StartThread<TProbeWorker>([&](TProbeWorker& self) {
        while (!self.Terminated())
            ImplicitSynchronize("", [&] { ++served; }, &self);
    });
    ModalWaitUntil([&] { return served >= 3; });
    // The worker may be blocked in a hand-over, so VCLSyncTerminate must serve while it waits. It
    // then sets the pointer to null and leaves no request queued.
    VCLSyncTerminate(worker);
    EXPECT_EQ(worker, nullptr);
    EXPECT_EQ(FindGroupByName(""), -1);
}

TEST(VCLSyncTerminateTest, NeverStartedWorkerEndsOnEntry)
{
    std::atomic<int> bodies{0};
    std::atomic<bool> terminatedOnEntry{false};
    std::atomic<bool> freed{false};
    // Created with new and never resumed.
    auto* worker = new TProbeWorker([&](TProbeWorker& self) {
        ++bodies;
        terminatedOnEntry = self.Terminated();
    });
    worker->m_onFree = [&] { freed = true; };
    // The never-started worker still runs its body once, already terminated, and is then freed; a
    // null pointer is accepted and left null.
    VCLSyncTerminate(worker);
    EXPECT_EQ(worker, nullptr);
    EXPECT_EQ(bodies, 1);
    EXPECT_TRUE(terminatedOnEntry);
    EXPECT_TRUE(freed);

    TProbeWorker* none = nullptr;
    VCLSyncTerminate(none);
    EXPECT_EQ(none, nullptr);
}

} // namespace
} // namespace zentova
