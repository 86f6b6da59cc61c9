// The thread class every worker is built on (over std::thread) and the thread identities used
// to check which thread an operation runs on. The hand-over to the main thread is not here.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace zentova {

// Operating-system thread identifier (the kernel's thread id).
using TThreadId = std::int32_t;

// The identifier of the calling thread.
TThreadId CurrentThread();
bool EqualThreads(TThreadId a, TThreadId b);
// The thread that started the program: it runs the event loop and owns the business state.
TThreadId MainThread();
bool IsMainThread();

// A thread object whose body is Execute. It is created suspended: a body must not start before
// the object it belongs to is fully constructed, so the creator (or the last constructor of the
// hierarchy) calls Resume.
//
// Ownership: the creator frees the object, which stops the thread and waits for it; but a derived
// object's members are gone by the time this base waits, so a running worker is stopped and
// waited for (VCLSyncTerminate, or Terminate and WaitFor) before it is deleted. A worker that sets
// FreeOnTerminate frees itself when its body ends; nobody may touch it after that.
class TThread {
public:
    TThread();
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the body the first time; does nothing afterwards.
    void Resume();
    // Asks the body to end; it polls Terminated.
    void Terminate();
    bool Terminated() const { return m_terminated.load(std::memory_order_acquire); }
    // True until Resume has started the body.
    bool Suspended() const;
    // True once the body has returned (or raised).
    bool Finished() const;
    bool FreeOnTerminate() const { return m_freeOnTerminate.load(); }
    void SetFreeOnTerminate(bool value) { m_freeOnTerminate.store(value); }
    // Waits until the body has ended; returns at once for a thread that never started.
    void WaitFor();
    // The operating-system identifier of the running thread; 0 before it starts.
    TThreadId ThreadID() const { return m_threadId.load(); }
    // The class name shown in error reports: the dynamic type's name without its namespace.
    virtual std::string ClassName() const;

protected:
    virtual void Execute() = 0;
    // Sleeps until the duration has passed or Terminate is called; returns Terminated.
    bool SleepUntilTerminated(std::chrono::milliseconds duration);

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_stateChanged;
    std::thread m_thread;
    bool m_started = false;
    bool m_finished = false;
    std::exception_ptr m_fatalException; // what escaped the body, reported when the object is freed
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_freeOnTerminate{false};
    std::atomic<TThreadId> m_threadId{0};
};

} // namespace zentova
