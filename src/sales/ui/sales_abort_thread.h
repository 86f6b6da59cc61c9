// The worker the five-minute sales timer starts: on the main thread, every 10 ms, it answers
// "No" to an open question until the main window is enabled again, then presses "Discard
// Changes". The sale screen gives it both steps and stops it when the screen is left.
#pragma once

#include "common/thread_x.h"

#include <functional>

class QWidget;

namespace zentova {

class TSalesAbortThread : public TThreadX {
public:
    // `mainWindow` is watched; `discard` is pressed once it is enabled.
    TSalesAbortThread(QWidget* mainWindow, std::function<void()> discard);

protected:
    void ExecuteX() override;

private:
    // On the main thread: true once the discard was pressed.
    bool Step();

    QWidget* m_mainWindow;
    std::function<void()> m_discard;
};

// Presses the "No" button of the open modal question, if there is one. True when one was pressed.
bool AnswerOpenQuestionNo();

} // namespace zentova
