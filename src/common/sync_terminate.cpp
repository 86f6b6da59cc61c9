// Stopping a worker from the main thread.
#include "common/sync_terminate.h"

#include "common/implicit_sync.h"

namespace zentova {

TVCLSyncTerminateThread::TVCLSyncTerminateThread(TThread* target, bool* done, std::mutex* section)
    : m_target(target), m_done(done), m_section(section)
{
}

void TVCLSyncTerminateThread::ExecuteX()
{
    m_target->WaitFor();
    std::lock_guard lock(*m_section);
    *m_done = true;
}

void VCLSyncTerminate(TThread*& thread)
{
    if (!thread)
        return;
    // Asked before a thread that never started is started, so that its body sees it on entry.
    if (auto* threadX = dynamic_cast<TThreadX*>(thread))
        threadX->TerminateInto();
    else
        thread->Terminate();
    if (thread->Suspended())
        thread->Resume();

    std::mutex section;
    bool done = false;
    TVCLSyncTerminateThread waiter(thread, &done, &section);
    waiter.Resume();
    ModalWaitUntil([&] {
        std::lock_guard lock(section);
        return done;
    });
    waiter.WaitFor();
    delete thread;
    thread = nullptr;
}

} // namespace zentova
