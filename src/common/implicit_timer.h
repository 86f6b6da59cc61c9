// The main thread's timer that serves the hand-over queue, and switching it on and off. The
// queue itself is in implicit_sync.h.
#pragma once

#include <QTimer>

#include <atomic>
#include <chrono>

namespace zentova {

// Serves the queue on each tick, giving each service at most one second so that the event
// loop keeps running when workers hand over a lot. While it exists, a worker that queues a
// request also asks it for a service at the event loop's next turn (one asked at a time), so
// that a hand-over does not wait for the tick.
class TImplicitTimer : public QTimer {
public:
    explicit TImplicitTimer(int intervalMs, QObject* parent = nullptr);
    ~TImplicitTimer() override;
    void HandleTimer();

private:
    void ServeWhenAsked();

    std::atomic<bool> m_serviceAsked{false};
    // A monotonic clock: changing the wall clock neither stalls nor hurries the service.
    std::chrono::steady_clock::time_point m_lastService;
};

// Creates the timer with the interval (the program uses 5 ms) and starts it, replacing one that
// runs already. Main thread only, and with the application object in place: called on another
// thread it raises "EnableImplicitSync must be called from VCL thread.".
void EnableImplicitSync(int intervalMs);
// Frees the timer. Main thread only: called on another thread it raises
// "DisableImplicitSync must be called from VCL thread.".
void DisableImplicitSync();
bool ImplicitSyncEnabled();

} // namespace zentova
