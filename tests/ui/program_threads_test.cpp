// Starting programs on workers: waiting for their end, the answer on the main thread, and
// ending a program that outlives its time.
#include "common/implicit_timer.h"
#include "shell/program_threads.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace zentova {
namespace {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    // Events are processed every 2 ms so that callbacks posted to the main thread can run. The
    // result is the condition's final value, which is false once timeoutMs (10 s by default) has
    // passed.
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return done();
}

struct TAnswer {
    bool Called = false;
    bool OnMainThread = false;
    std::optional<TProcessHandle> Process;

    // The callback captures this, so the TAnswer must outlive the program it watches. It records
    // whether it ran on the application's main thread.
    TProgramDone Callback()
    {
        return [this](std::optional<TProcessHandle> process) {
            OnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            Process = process;
            Called = true;
        };
    }
};

TEST(ProgramThreadsTest, RunWaitsForTheEndAndKillEndsWhatOutlivesItsTime)
{
    EnableImplicitSync(5);

    TAnswer finished;
    // With TWaitForEnd::Yes, the answer comes after the shell has ended, and by default it comes
    // on the main thread.
    RunProgramST("/bin/sh", "\"-c\" \"sleep 0.2\"", "", TWaitForEnd::Yes, finished.Callback());
    ASSERT_TRUE(WaitUntil([&] { return finished.Called; }));
    ASSERT_TRUE(finished.Process.has_value());
    EXPECT_FALSE(ProcessRunning(*finished.Process));
    EXPECT_TRUE(finished.OnMainThread);

    TAnswer started;
    // With TWaitForEnd::No and TCallbackThread::Worker, the answer comes while the program is
    // still running, on a thread other than the main one.
    RunProgramST("/bin/sleep", "\"30\"", "", TWaitForEnd::No, started.Callback(), TCallbackThread::Worker);
    ASSERT_TRUE(WaitUntil([&] { return started.Called; }));
    ASSERT_TRUE(started.Process.has_value());
    EXPECT_FALSE(started.OnMainThread);
    EXPECT_TRUE(ProcessRunning(*started.Process));
    KillProcessST(*started.Process, 50);
    EXPECT_TRUE(WaitUntil([&] { return !ProcessRunning(*started.Process); }));

    TAnswer missing;
    // A program that cannot be started still gets an answer, but with no process handle.
    RunProgramST("/nonexistent/program", "", "/", TWaitForEnd::Yes, missing.Callback());
    ASSERT_TRUE(WaitUntil([&] { return missing.Called; }));
    EXPECT_FALSE(missing.Process.has_value());
    DisableImplicitSync();
}

} // namespace
} // namespace zentova
