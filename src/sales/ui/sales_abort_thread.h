// The worker the five-minute sales timer starts: on the main thread, every 10 ms, it answers
// "No" to an open question, and backs a payment out of its open prompt, until the main window is
// enabled again and no payment runs, then presses "Discard Changes". The sale screen gives it
// the steps and stops it when the screen is left.
#pragma once

#include "common/thread_x.h"

#include <functional>

class QWidget;

namespace zentova {

class TSalesAbortThread : public TThreadX {
public:
    // `mainWindow` is watched; `backOut` cancels what a running payment has open and answers
    // whether one still runs (none: no payment is ended); `discard` is pressed once the window
    // is enabled and no payment runs.
    TSalesAbortThread(QWidget* mainWindow, std::function<bool()> backOut, std::function<void()> discard);

protected:
    void ExecuteX() override;

private:
    // On the main thread: true once the discard was pressed.
    bool Step();

    QWidget* m_mainWindow;
    std::function<bool()> m_backOut;
    std::function<void()> m_discard;
};

// Presses the "No" button of the open modal question, if there is one. True when one was pressed.
bool AnswerOpenQuestionNo();

} // namespace zentova
