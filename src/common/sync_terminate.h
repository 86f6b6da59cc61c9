// Stopping a worker from the main thread without freezing it: the main thread keeps processing
// events and serving hand-overs while it waits, so a worker that hands work over until it notices
// the stop request can always get there.
#pragma once

#include "common/thread_x.h"

#include <mutex>

namespace zentova {

// Waits for another thread to end, then sets the done flag under the section.
class TVCLSyncTerminateThread : public TThreadX {
public:
    TVCLSyncTerminateThread(TThread* target, bool* done, std::mutex* section);

protected:
    void ExecuteX() override;

private:
    TThread* m_target;
    bool* m_done;
    std::mutex* m_section;
};

// Stops the thread (starting it first when it never started, so that it ends at once), waits for
// it while serving the main thread's modal wait, frees it and sets the variable to none. Does
// nothing when the variable is already none. Main thread only; never for a self-freeing worker.
void VCLSyncTerminate(TThread*& thread);

template <class T>
void VCLSyncTerminate(T*& thread)
{
    TThread* base = thread;
    VCLSyncTerminate(base);
    thread = nullptr;
}

} // namespace zentova
