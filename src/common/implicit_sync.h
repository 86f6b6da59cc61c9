// The hand-over queue: workers queue methods for the main thread and block until they have run
// there; the main thread serves them from its timer (implicit_timer.h) and from its modal waits.
// Plain C++; only the modal wait step touches Qt, to process pending events.
#pragma once

#include "common/exception.h"

#include <chrono>
#include <functional>
#include <string>

namespace zentova {

class TThreadX;

// Carries an exception raised by a handed-over method back to the worker, as "ClassName: message".
ZENTOVA_EXCEPTION(DeferredException, Exception);

using TThreadMethod = std::function<void()>;

// Worker side: queues the method under the group name (cut to 255 characters) and blocks until
// the main thread has run it. An exception the method raised is raised here as a
// DeferredException; any other thrown object is raised here as it is. Called on the main thread
// itself, the method runs at once with the same error behaviour (nobody else could serve it).
void ImplicitSynchronize(const std::string& groupName, const TThreadMethod& method, TThreadX* thread);

template <class T>
void ImplicitSynchronize(const std::string& groupName, void (T::*method)(), T* thread)
{
    ImplicitSynchronize(groupName, TThreadMethod([thread, method] { (thread->*method)(); }),
                        static_cast<TThreadX*>(thread));
}

// What tells the main thread that a request was queued, so that it serves it at its next turn
// of the event loop instead of at the next tick of its timer; none (the default) leaves the
// queue to the timer and the modal waits. The timer sets it while it runs. Called on the queuing
// worker, under a lock that SetHandOverWake also takes, so that a cleared wake is never called.
void SetHandOverWake(std::function<void()> wake);

// Main-thread side: runs the newest queued request whose group equals the name (ignoring case)
// and releases its worker. Returns whether one was found.
bool ImplicitCheckSynchronize(const std::string& groupName);

// Index of the newest queued request of the group (ignoring case), or -1.
int FindGroupByName(const std::string& groupName);

// Serves requests of the empty group until none is left or the budget has passed since the
// start; the timer gives each of its ticks one second. Returns how many it ran.
int ServeImplicitQueue(std::chrono::milliseconds budget);

// One pass of a modal wait on the main thread: process pending events (when an application
// object exists), serve one hand-over of the empty group, sleep 1 ms. Every wait of the main
// thread loops on this, so that workers waiting on it keep moving.
void ModalWaitStep();
// Loops on ModalWaitStep until done() answers true.
void ModalWaitUntil(const std::function<bool()>& done);

} // namespace zentova
