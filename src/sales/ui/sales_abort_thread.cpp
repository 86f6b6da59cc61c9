// The sales timer's worker.
#include "sales/ui/sales_abort_thread.h"

#include "common/implicit_sync.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace zentova {

namespace {

constexpr unsigned kPollMs = 10;

} // namespace

TSalesAbortThread::TSalesAbortThread(QWidget* mainWindow, std::function<bool()> backOut, std::function<void()> discard)
    : m_mainWindow(mainWindow), m_backOut(std::move(backOut)), m_discard(std::move(discard))
{
}

void TSalesAbortThread::ExecuteX()
{
    while (!Terminated()) {
        bool discarded = false;
        ImplicitSynchronize("", [&] { discarded = !Terminated() && Step(); }, this);
        if (discarded || TermSleep(kPollMs))
            return;
    }
}

bool TSalesAbortThread::Step()
{
    // A question over the sale screen keeps the main window disabled.
    if (QApplication::activeModalWidget() || !m_mainWindow->isEnabled()) {
        AnswerOpenQuestionNo();
        return false;
    }
    // One prompt a step: a payment backs out through its prompts to the cancel.
    if (m_backOut && m_backOut())
        return false;
    m_discard();
    return true;
}

bool AnswerOpenQuestionNo()
{
    QWidget* question = QApplication::activeModalWidget();
    if (!question)
        return false;
    for (QAbstractButton* button : question->findChildren<QAbstractButton*>()) {
        if (button->text().remove('&') == "No" && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace zentova
