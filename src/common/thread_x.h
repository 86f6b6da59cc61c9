// TThreadX, the base of every worker of the program: a stop request that holds even before the
// body starts, sleeps that end on a stop request, and errors of the body sent to the error
// reporter. Handing work to the main thread is in implicit_sync.h.
#pragma once

#include "common/thread.h"

#include <mutex>
#include <utility>

namespace zentova {

// Runs ThreadXExecute as the body of the thread.
class TThreadXAncestor : public TThread {
protected:
    virtual void ThreadXExecute() = 0;

private:
    void Execute() final { ThreadXExecute(); }
};

class TThreadX : public TThreadXAncestor {
public:
    TThreadX() = default;
    ~TThreadX() override;

    // Asks the thread to end, even when its body has not started yet: such a body then starts
    // with Terminated already set.
    void TerminateInto();
    // Sleeps until the time has passed or the thread is asked to end; returns Terminated.
    bool TermSleep(unsigned milliseconds);

protected:
    // The worker's body; runs once.
    virtual void ExecuteX() {}

private:
    // Marks the body started, applies a stop asked for before it, and runs ExecuteX. An exception
    // it raises goes to the error reporter with the thread's class name appended; any other thrown
    // object ends the thread and is reported when the thread object is freed.
    void ThreadXExecute() override;

    std::mutex m_guard; // guards the two flags below
    bool m_terminatePending = false;
    bool m_started = false;
};

// Creates a worker and starts it (for workers that are not created suspended).
template <class T, class... Args>
T* StartThread(Args&&... args)
{
    T* thread = new T(std::forward<Args>(args)...);
    thread->Resume();
    return thread;
}

} // namespace zentova
