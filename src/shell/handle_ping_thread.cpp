// The ping answer's wait, polled through the main thread, which owns the windows it looks at.
#include "shell/handle_ping_thread.h"

#include "common/implicit_sync.h"

namespace zentova {

THandlePingThread::THandlePingThread(std::function<bool()> ready, std::function<void()> answer)
    : m_ready(std::move(ready)), m_answer(std::move(answer))
{
    SetFreeOnTerminate(true);
}

void THandlePingThread::ExecuteX()
{
    bool ready = false;
    while (!Terminated()) {
        ImplicitSynchronize(std::string(), [this, &ready] { ready = m_ready(); }, this);
        if (ready) {
            ImplicitSynchronize(std::string(), m_answer, this);
            return;
        }
        if (TermSleep(1))
            return;
    }
}

} // namespace zentova
