// The error-report dialog.
#include "shell/ui/error_dialog.h"

#include "shell/programs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace zentova {

namespace {

// Builds the dialog as a local object and runs it with exec(), so this call returns only after the
// user has pressed Restart or Close, or has closed the window.
std::string ShowOnMainThread(const std::string& text)
{
    QDialog dialog;
    dialog.setObjectName("errorreportdialog");
    dialog.setWindowTitle("Zentova has met an error");
    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QLabel("Zentova has met an error it cannot recover from and will now close.", &dialog);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* report = new QPlainTextEdit(QString::fromStdString(text), &dialog);
    report->setObjectName("errorreportbox");
    report->setReadOnly(true);
    layout->addWidget(report);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* copy = buttons->addButton("Copy Report", QDialogButtonBox::ActionRole);
    copy->setObjectName("errorcopybtn");
    QPushButton* restart = buttons->addButton("Restart Zentova", QDialogButtonBox::AcceptRole);
    restart->setObjectName("errorrestartbtn");
    QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    close->setObjectName("errorclosebtn");
    layout->addWidget(buttons);
    // The lambda holds `report` by reference. This is sound only because exec() finishes before
    // the dialog and its children are destroyed.
    QObject::connect(copy, &QPushButton::clicked, &dialog, [&] { QApplication::clipboard()->setText(report->toPlainText()); });
    // The Restart button has the accept role and Close has the reject role, so exec() returns
    // Accepted only for Restart.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(520, 300);
    // Restart returns ProgramFile(), the program to start again. Close, Escape or closing the
    // window all return an empty string.
    return dialog.exec() == QDialog::Accepted ? ProgramFile() : std::string();
}

} // namespace

std::string ErrorShowModal(const std::string& text)
{
    // Without a QApplication no widget can be built. The call then returns empty, so nothing
    // restarts.
    if (!qApp)
        return {};
    // On the main thread the dialog runs directly. Queuing it with a blocking connection from that
    // same thread would wait on itself forever.
    if (QThread::currentThread() == qApp->thread())
        return ShowOnMainThread(text);
    std::string program;
    // The worker blocks until the main thread has run the dialog and filled `program`. The main
    // thread must keep processing events for this to finish, which WaitWhileAnotherReportIsOpen
    // does.
    QMetaObject::invokeMethod(qApp, [&] { program = ShowOnMainThread(text); }, Qt::BlockingQueuedConnection);
    return program;
}

} // namespace zentova
