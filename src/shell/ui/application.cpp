// The application object and the system message box.
#include "shell/ui/application.h"

#include "shell/programs.h"
#include "shell/unhandled_errors.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

namespace zentova {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(kApplicationTitle);
    // The title is set as both the application name and the display name.
    setApplicationDisplayName(kApplicationTitle);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        // Whatever escapes the handler, of any type, is passed on as the current exception.
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleUnhandledException(std::current_exception());
    }
    // Reached only after a caught error: the event counts as not handled.
    return false;
}

namespace {

TBoxAnswer ShowBox(const QString& text, const QString& title, TBoxButtons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, title, text);
    switch (buttons) {
    case TBoxButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TBoxButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case TBoxButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case TBoxButtons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    }
    // Any result not listed, Ok among them, is read as Ok.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TBoxAnswer::Yes;
    case QMessageBox::No:
        return TBoxAnswer::No;
    case QMessageBox::Retry:
        return TBoxAnswer::Retry;
    case QMessageBox::Cancel:
        return TBoxAnswer::Cancel;
    default:
        return TBoxAnswer::Ok;
    }
}

} // namespace

TBoxAnswer MBoxS(const std::string& text, const std::string& title, TBoxButtons buttons)
{
    // The caption is chosen per thread: with an empty title a worker's box is captioned with the
    // program file's base name, "terminal.exe" giving "terminal".
    const bool onMainThread = QThread::currentThread() == qApp->thread();
    QString caption = QString::fromStdString(title);
    if (caption.isEmpty())
        caption = onMainThread ? QString(kApplicationTitle) : QFileInfo(QString::fromStdString(ProgramFile())).baseName();
    if (onMainThread)
        return ShowBox(QString::fromStdString(text), caption, buttons);
    TBoxAnswer answer = TBoxAnswer::Cancel;
    // BlockingQueuedConnection runs the lambda on the main thread and holds the worker until it
    // returns, so the captured locals outlive it; if the lambda never runs, the answer stays
    // Cancel.
    QMetaObject::invokeMethod(
        qApp, [&] { answer = ShowBox(QString::fromStdString(text), caption, buttons); }, Qt::BlockingQueuedConnection);
    return answer;
}

} // namespace zentova
