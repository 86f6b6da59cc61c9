// The menu backup worker.
#include "common/menu_backup_thread.h"

#include "common/backup.h"
#include "common/implicit_sync.h"
#include "common/timer_scale.h"

#include <utility>

namespace zentova {

TMenuBackupThread::TMenuBackupThread(TBackupIndicator& indicator, std::string dataFolder)
    : m_indicator(indicator), m_dataFolder(std::move(dataFolder))
{
}

// Runs on the worker thread and hands each indicator change to the main thread through
// ImplicitSynchronize. The order matters: the flag and first flash come before the copy, the
// result picture comes after it, and HideImage runs on every path, including failure and
// termination.
void TMenuBackupThread::ExecuteX()
{
    ImplicitSynchronize("", &TMenuBackupThread::SetBacking, this);
    // The clock starts here, so the first progress call can flip the picture no sooner than
    // kBackupFlashMs after SetBacking's opening flash.
    m_lastFlash = std::chrono::steady_clock::now();
    m_completed = IncrementalBackup(kMenuBackupCount, m_dataFolder, [this] { CheckFlash(); });
    ImplicitSynchronize("", &TMenuBackupThread::SetComplete, this);
    if (m_completed) {
        TermSleep(static_cast<unsigned>(ScaledInterval(kBackupCompleteShownMs)));
        // m_fadeStep is a field rather than a local because SetFadeIm reads it on the main thread.
        // Termination ends the fade early, and the picture is still hidden below.
        for (m_fadeStep = 0; m_fadeStep < kBackupFadeFrames && !Terminated(); ++m_fadeStep) {
            ImplicitSynchronize("", &TMenuBackupThread::SetFadeIm, this);
            TermSleep(static_cast<unsigned>(ScaledInterval(kBackupFadeFrameMs)));
        }
    }
    ImplicitSynchronize("", &TMenuBackupThread::HideImage, this);
}

void TMenuBackupThread::CheckFlash()
{
    const auto now = std::chrono::steady_clock::now();
    // Throttle: progress calls at 200 ms and 450 ms return here; a call at 520 ms flips the
    // picture, and the next flip can come at 1020 ms or later.
    if (now - m_lastFlash < std::chrono::milliseconds(kBackupFlashMs))
        return;
    m_lastFlash = now;
    ImplicitSynchronize("", &TMenuBackupThread::DoFlash, this);
}

void TMenuBackupThread::DoFlash()
{
    m_indicator.ShowBackupPicture(m_flashState ? TBackupPicture::Backing : TBackupPicture::BackingHighlighted);
    m_flashState = !m_flashState;
}

void TMenuBackupThread::SetBacking()
{
    m_indicator.SetBackupRunning(true);
    // Resetting the state makes the opening flash always show BackingHighlighted.
    m_flashState = false;
    DoFlash();
}

void TMenuBackupThread::SetComplete()
{
    // A failed copy has gone to the error reporter; the picture must not claim it is complete.
    if (m_completed)
        m_indicator.ShowBackupPicture(TBackupPicture::CompleteHighlighted);
    else
        m_indicator.HideBackupPicture();
    m_indicator.SetBackupRunning(false);
}

void TMenuBackupThread::SetFadeIm()
{
    m_indicator.ShowFadeFrame(m_fadeStep);
}

void TMenuBackupThread::HideImage()
{
    m_indicator.HideBackupPicture();
}

} // namespace zentova
