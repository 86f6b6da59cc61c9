// The payment run's worker: the wait for the write grant off the main thread, the rest on it.
#include "sales/pay_show_thread.h"

#include "common/implicit_sync.h"

#include <utility>

namespace zentova {

TPayShowThread::TPayShowThread(TPayWay way, TWriteGrant grant, std::function<bool(TPayWay)> run,
                               std::function<void(bool)> continuation)
    : m_way(way), m_grant(std::move(grant)), m_run(std::move(run)), m_continuation(std::move(continuation))
{
    SetFreeOnTerminate(true);
}

void TPayShowThread::ExecuteX()
{
    if (m_grant.request) {
        ImplicitSynchronize(std::string(), m_grant.request, this);
        // Only the worker waits; the main window keeps serving the other terminals meanwhile.
        while (m_grant.granted && !m_grant.granted()) {
            if (TermSleep(1))
                return;
        }
    }
    ImplicitSynchronize(
        std::string(),
        [this] {
            const bool paid = m_run(m_way);
            if (m_continuation)
                m_continuation(paid);
        },
        this);
}

} // namespace zentova
