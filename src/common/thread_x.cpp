// The worker base class.
#include "common/thread_x.h"

#include "common/error_reporter.h"
#include "common/exception.h"

namespace zentova {

TThreadX::~TThreadX()
{
    // The body uses the guard, so it must have ended before the guard goes.
    if (!EqualThreads(CurrentThread(), ThreadID())) {
        TerminateInto();
        WaitFor();
    }
}

void TThreadX::TerminateInto()
{
    {
        std::lock_guard lock(m_guard);
        // The check and m_started are both under m_guard, so a stop request is either recorded as
        // pending or reaches a started body; it cannot fall between the two.
        if (!m_started) {
            m_terminatePending = true;
            return;
        }
    }
    Terminate();
}

bool TThreadX::TermSleep(unsigned milliseconds)
{
    return SleepUntilTerminated(std::chrono::milliseconds(milliseconds));
}

void TThreadX::ThreadXExecute()
{
    bool terminatePending = false;
    {
        std::lock_guard lock(m_guard);
        terminatePending = m_terminatePending;
        m_started = true;
    }
    if (terminatePending)
        Terminate();
    try {
        ExecuteX();
    } catch (const std::exception& error) {
        // Only std::exception is caught here. Other thrown objects pass on to TThread::Run, which
        // stores them.
        ReportError(ExceptionClassName(error),
                    std::string(error.what()) + " (TThreadX says: occurred in thread class " + ClassName() + ")");
    }
}

} // namespace zentova
