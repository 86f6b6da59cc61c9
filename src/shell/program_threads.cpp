// The program workers.
#include "shell/program_threads.h"

#include "common/implicit_sync.h"
#include "common/thread_x.h"

#include <algorithm>
#include <chrono>

#include <csignal>
#include <sys/types.h>

namespace zentova {

namespace {

// The interval, in milliseconds, between checks on whether a process still runs.
constexpr unsigned kPollMs = 10;

class TRunProgramThread : public TThreadX {
public:
    TRunProgramThread(std::string file, std::string parameters, std::string folder, TWaitForEnd wait, TProgramDone done,
                      TCallbackThread callbackThread)
        : m_file(std::move(file)), m_parameters(std::move(parameters)), m_folder(std::move(folder)), m_wait(wait),
          m_done(std::move(done)), m_callbackThread(callbackThread)
    {
        // The worker frees itself when it finishes, so no caller keeps a pointer to it.
        SetFreeOnTerminate(true);
    }

protected:
    void ExecuteX() override
    {
        const auto process = RunProgram(m_file, m_parameters, m_folder, TStartErrors::Quiet, TShowMode::Default);
        if (process && m_wait == TWaitForEnd::Yes) {
            // Polls every 10 ms. A true result from TermSleep ends the wait early, and done is
            // still called below.
            while (ProcessRunning(*process) && !TermSleep(kPollMs)) {
            }
        }
        if (!m_done)
            return;
        // With Main, the call is handed to ImplicitSynchronize to run on the main thread; with
        // Worker, done runs on this thread.
        if (m_callbackThread == TCallbackThread::Main)
            ImplicitSynchronize("", [&] { m_done(process); }, this);
        else
            m_done(process);
    }

private:
    std::string m_file, m_parameters, m_folder;
    TWaitForEnd m_wait;
    TProgramDone m_done;
    TCallbackThread m_callbackThread;
};

class TKillProcessThread : public TThreadX {
public:
    // A negative time-out is treated as 0.
    TKillProcessThread(TProcessHandle process, int timeoutMs) : m_process(process), m_timeoutMs(std::max(0, timeoutMs))
    {
        SetFreeOnTerminate(true);
    }

protected:
    void ExecuteX() override
    {
        // A true result from TermSleep during the first sleep ends the worker without killing
        // anything.
        if (TermSleep(static_cast<unsigned>(m_timeoutMs)))
            return;
        // The second window is the time-out again, but at least 100 ms. For 30 ms the process gets
        // 30 ms and then up to 100 ms more; for 5000 ms it gets up to 10 s in all.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(100, m_timeoutMs));
        while (ProcessRunning(m_process) && std::chrono::steady_clock::now() < deadline) {
            if (TermSleep(kPollMs))
                return;
        }
        // SIGKILL cannot be caught, so the program gets no chance to clean up.
        if (ProcessRunning(m_process))
            ::kill(static_cast<pid_t>(m_process), SIGKILL);
    }

private:
    TProcessHandle m_process;
    int m_timeoutMs;
};

} // namespace

void RunProgramST(const std::string& file, const std::string& parameters, const std::string& folder,
                  TWaitForEnd wait, TProgramDone done, TCallbackThread callbackThread)
{
    // The worker keeps its own copies of the strings, so the caller's strings may go out of scope
    // at once.
    StartThread<TRunProgramThread>(file, parameters, folder, wait, std::move(done), callbackThread);
}

void KillProcessST(TProcessHandle process, int timeoutMs)
{
    StartThread<TKillProcessThread>(process, timeoutMs);
}

} // namespace zentova
