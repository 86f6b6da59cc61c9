// The main menu's backup: a worker that runs one backup and drives its picture on the main
// thread (flashing while the copy runs, "complete" for 3 s, then fading away). What the picture
// is and where the running flag lives is the indicator's business; this file holds no widgets.
#pragma once

#include "common/thread_x.h"

#include <chrono>
#include <string>

namespace zentova {

inline constexpr int kMenuBackupCount = 5;       // completed backups kept
inline constexpr int kBackupFlashMs = 500;       // at most one flash per half second
inline constexpr int kBackupCompleteShownMs = 3000;
inline constexpr int kBackupFadeFrameMs = 55;    // 500 ms over nine steps
inline constexpr int kBackupFadeFrames = 8;

// The backup pictures by index.
enum class TBackupPicture { Backing = 0, BackingHighlighted = 1, Complete = 2, CompleteHighlighted = 3 };

// What the menu backup shows; every call comes on the main thread.
class TBackupIndicator {
public:
    virtual ~TBackupIndicator() = default;
    // The flag that makes the screen flow refuse every change.
    virtual void SetBackupRunning(bool running) = 0;
    virtual void ShowBackupPicture(TBackupPicture picture) = 0;
    // Fade frame 0 .. kBackupFadeFrames - 1 of the "complete" picture.
    virtual void ShowFadeFrame(int frame) = 0;
    virtual void HideBackupPicture() = 0;
};

class TMenuBackupThread : public TThreadX {
public:
    // Backs up the data folder; the indicator must outlive the thread.
    TMenuBackupThread(TBackupIndicator& indicator, std::string dataFolder);

protected:
    void ExecuteX() override;

private:
    // The backup's progress routine: flips the picture on the main thread, at most every 500 ms.
    void CheckFlash();
    // On the main thread: picture 1 after a false flash state, picture 0 after a true one; the
    // state flips.
    void DoFlash();
    // On the main thread: the flag set and the first flash.
    void SetBacking();
    // On the main thread: the "complete" picture, or none when the copy failed; the flag cleared.
    void SetComplete();
    // On the main thread: the current fade frame.
    void SetFadeIm();
    void HideImage();

    TBackupIndicator& m_indicator;
    std::string m_dataFolder;
    std::chrono::steady_clock::time_point m_lastFlash;
    bool m_flashState = false;
    bool m_completed = false;
    int m_fadeStep = 0;
};

} // namespace zentova
