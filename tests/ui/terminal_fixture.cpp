// The in-process terminal of the screen tests.
#include "terminal_fixture.h"

#include "common/timer_scale.h"
#include "common/ui/click_area.h"
#include "common/ui/widget_text.h"
#include "shell/module_profile.h"
#include "shell/run_mode.h"
#include "shell/screen_flow.h"
#include "shell/server_link.h"
#include "shell/ui/first_start.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/main_window.h"
#include "store/data_store.h"
#include "store/user_activity_log.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace zentova::testing {

namespace {

constexpr int kAnswerPollMs = 10;
constexpr const char* kAnsweredProperty = "zentovaFixtureAnswered";

QString ButtonText(const QAbstractButton* button)
{
    return button->text().remove('&');
}

} // namespace

TTerminalFixture::TTerminalFixture(TSetup setup) : m_folder(std::make_unique<QTemporaryDir>())
{
    const QString root = m_folder->path();
    QDir().mkpath(root + "/program/dynamic");
    QDir().mkpath(root + "/run");
    // The runtime folder is made owner-only before the program sees it, since Qt expects
    // XDG_RUNTIME_DIR to have that permission.
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (setup.PrepareFolder)
        setup.PrepareFolder(root + "/program");
    // Instances of other tests must not see this one.
    m_previousRuntimeFolder = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/run"));
    // The scale is process-wide, so the destructor sets it back to 1.0 for the next test.
    SetTimerScale(setup.TimerScale);

    m_store = std::make_unique<TDataStore>((root + "/program/").toStdString(), (root + "/temp").toStdString());
    TDataStore::SetCurrent(m_store.get());
    // Terminals of one shared data folder start side by side: an equal profile is left alone,
    // so that none reads it while another rewrites it.
    if (!setup.FirstStart && (!DataExists("BLD") || ReadData("BLD") != setup.ModuleProfile))
        WriteData("BLD", setup.ModuleProfile);
    // These are written after the profile, so a "BLD" entry in DataFiles replaces ModuleProfile.
    for (const auto& [code, bytes] : setup.DataFiles)
        WriteData(code, bytes);
    for (const auto& [name, bytes] : setup.StaticFiles) {
        QFile file(QString::fromStdString(StatCompat(name)));
        // A short write throws, so the test stops before any window exists.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            throw std::runtime_error("cannot write the test's static file " + name);
    }

    // Start-up answers go into the same queue as Answer(), in order, with no fields and no fill
    // step.
    for (const std::string& button : setup.Answers)
        m_answers.push_back({button, {}, {}});
    m_answerTimer = std::make_unique<QTimer>();
    QObject::connect(m_answerTimer.get(), &QTimer::timeout, [this] { AnswerOpenDialog(); });
    // The poll starts before the first start and Create(), so dialogs those steps open are
    // answered too. A main-thread timer also fires inside a modal dialog's own event loop.
    m_answerTimer->start(kAnswerPollMs);

    if (setup.FirstStart) {
        setup.FirstStart(*this);
        if (!RunFirstStart(ParseRunMode(setup.Arguments), ProgramDir())) {
            m_ended = true;
            return;
        }
    }
    m_log = std::make_unique<TUserActivityLog>();
    // The profile is read back from the data folder, so this is whatever is there now: the one
    // written above, one left by another terminal, or one from the first start.
    const auto profile = ReadModuleProfile(DynCompat("BLD"));
    if (!profile)
        throw std::runtime_error("the test's module profile is too short");
    TTerminalHooks hooks;
    hooks.ErrorHandling = setup.ErrorHandling ? TErrorHandlingScope::Reporting : TErrorHandlingScope::None;
    // Ending, terminating, restarting and powering off only set flags or record commands, so the
    // test process keeps running.
    hooks.EndProgram = [this] { m_ended = true; };
    hooks.Terminate = [this] { m_ended = true; };
    hooks.Restart = [this] { m_restarted = true; };
    hooks.PowerOff = [this](const std::vector<std::string>& command) { m_powerOffs.push_back(command); };
    // Without a link of the test's own, a client starts without a server; a server terminal
    // listens on any free port, so that tests run side by side.
    if (!setup.NetworkLink)
        hooks.ServerLink = setup.ServerLink ? std::move(setup.ServerLink) : [] { return std::unique_ptr<TServerLink>(); };
    hooks.NetworkPort = [port = setup.NetworkPort] { return port; };
    // With no handheld port (nullopt) the hook stays unset.
    if (setup.HandheldPort)
        hooks.HandheldPort = [port = *setup.HandheldPort] { return port; };
    // The resolver's reverse look-ups may take their time-outs here: no addresses unless the
    // test gives some.
    hooks.HandheldAddresses = setup.HandheldAddresses ? setup.HandheldAddresses
                                                      : [] { return std::vector<std::string>{}; };
    hooks.OpenInBrowser = [this](const std::string& url) { m_openedInBrowser.push_back(url); };
    const TRunMode mode = ParseRunMode(setup.Arguments);
    m_main = std::make_unique<Tmfrm>(mode, *profile, *m_log, std::move(hooks));
    // A failed Create() that ended or restarted through the hooks above is an outcome a test can
    // check; any other failure throws.
    if (!m_main->Create()) {
        if (m_ended || m_restarted)
            return;
        throw std::runtime_error("the terminal did not start");
    }
    // This runs between Create() and StartAfterCreation(), so hooks plugged in here are already in
    // place for the first screen.
    if (setup.BeforeFirstScreen)
        setup.BeforeFirstScreen(*m_main);
    m_main->StartAfterCreation();
    if (!mode.IsHTML)
        m_main->show();
    // The wait stops on m_ended as well, because a start that ends never leaves TScreenCode::Void.
    if (!WaitUntil([this] { return Screen() != TScreenCode::Void || m_ended; }, 20000))
        ADD_FAILURE() << "the terminal did not reach its first screen";
    // The first main menu starts a backup, which holds every screen change until it is done.
    const auto& backupRunning = Flow().Hooks().BackupRunning;
    // The hook may be empty; then there is nothing to wait for.
    if (backupRunning && !WaitUntil([&] { return !backupRunning(); }, 20000))
        ADD_FAILURE() << "the start-up backup did not finish";
}

TTerminalFixture::~TTerminalFixture()
{
    // The main window goes first and the answer poll second, so no answer is pressed into a window
    // that is being torn down.
    m_main.reset();
    m_answerTimer.reset();
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::processEvents();
    // The store is released only after the windows are gone and pending events have run.
    TDataStore::SetCurrent(nullptr);
    m_store.reset();
    SetTimerScale(1.0);
    if (m_previousRuntimeFolder.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_previousRuntimeFolder);
    // gtest streams the message only when the check fails, so front() is read only when an answer
    // is left.
    EXPECT_TRUE(m_answers.empty()) << "unused answer: " << m_answers.front().button;
}

TScreenFlow& TTerminalFixture::Flow() const { return m_main->Flow(); }

TScreenCode TTerminalFixture::Screen() const { return m_main->Flow().CurrentScreen(); }

QWidget* TTerminalFixture::FindWidget(const QString& name) const
{
    // This terminal's own windows first: a test may run a second terminal beside it.
    for (QWidget* window : {static_cast<QWidget*>(m_main.get()), static_cast<QWidget*>(m_main->FrameWindow())}) {
        if (!window)
            continue;
        if (window->objectName() == name)
            return window;
        if (auto* found = window->findChild<QWidget*>(name))
            return found;
    }
    // In this fallback a widget of another terminal can be found.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name)
            return window;
        if (auto* found = window->findChild<QWidget*>(name))
            return found;
    }
    return nullptr;
}

void TTerminalFixture::Press(const QString& name)
{
    QWidget* control = FindWidget(name);
    if (!control) {
        ADD_FAILURE() << "no control " << name.toStdString();
        return;
    }
    // Processing events once afterwards lets queued work from the press run before the test checks
    // the result.
    if (!ClickControl(control))
        ADD_FAILURE() << "control " << name.toStdString() << " cannot be pressed";
    QCoreApplication::processEvents();
}

void TTerminalFixture::Answer(const std::string& button)
{
    m_answers.push_back({button, {}, {}});
}

void TTerminalFixture::Answer(const std::string& button, std::function<void(QWidget* dialog)> fill)
{
    m_answers.push_back({button, {}, std::move(fill)});
}

void TTerminalFixture::Answer(const std::string& button, const std::vector<std::string>& fields)
{
    m_answers.push_back({button, fields, {}});
}

namespace {

void FillFields(QWidget* dialog, const std::vector<std::string>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Field names count from 1: the first field is "frmfield1box".
        const QString name = "frmfield" + QString::number(i + 1) + "box";
        if (auto* box = dialog->findChild<QLineEdit*>(name)) {
            box->clear();
            QTest::keyClicks(box, ToQString(fields[i]));
        } else if (auto* choice = dialog->findChild<QComboBox*>(name)) {
            // The text is an index, so "" gives -1 (no choice). Text that is not a number makes
            // std::stoi throw.
            choice->setCurrentIndex(fields[i].empty() ? -1 : std::stoi(fields[i]));
        } else if (auto* area = dialog->findChild<QPlainTextEdit*>(name)) {
            // Enter in a text area starts a new line; the text's line breaks are typed as such.
            area->clear();
            const QStringList lines = ToQString(fields[i]).split("\r\n");
            for (qsizetype line = 0; line < lines.size(); ++line) {
                if (line > 0)
                    QTest::keyClick(area, Qt::Key_Return);
                QTest::keyClicks(area, lines[line]);
            }
        } else {
            ADD_FAILURE() << "no field " << name.toStdString() << " in \"" << ToText(dialog->windowTitle()) << "\"";
        }
    }
}

} // namespace

void TTerminalFixture::AnswerOpenDialog()
{
    QWidget* modal = QApplication::activeModalWidget();
    // The property keeps a dialog from being answered again on later polls while it is still
    // closing.
    if (!modal || !modal->isVisible() || modal->property(kAnsweredProperty).toBool())
        return;
    modal->setProperty(kAnsweredProperty, true);
    TSeenDialog seen{ToText(modal->windowTitle()), {}, {}};
    // Alerts take no answer from the queue: they are recorded and confirmed with Return.
    if (modal->objectName() == "alertwindow") {
        if (const auto* text = modal->findChild<QLabel*>("alerttextlab"))
            seen.Text = ToText(text->text());
        m_dialogs.push_back(seen);
        // An alert over a field dialog is its check refusing: the dialog stays open and takes
        // the next answer.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "frmwindow" && window->isVisible())
                window->setProperty(kAnsweredProperty, false);
        QTest::keyClick(modal, Qt::Key_Return);
        return;
    }
    if (const auto* box = qobject_cast<QMessageBox*>(modal))
        seen.Text = ToText(box->text());
    QAbstractButton* target = nullptr;
    if (!m_answers.empty()) {
        // If several buttons share the caption, the last one found is pressed.
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            if (ButtonText(button) == ToQString(m_answers.front().button))
                target = button;
    }
    if (target) {
        seen.Pressed = m_answers.front().button;
        // The fields are filled before the fill callback, so the callback sees the typed values.
        FillFields(modal, m_answers.front().fields);
        // The callback is moved out before pop_front() destroys the queue entry that holds it.
        const auto fill = std::move(m_answers.front().fill);
        m_answers.pop_front();
        if (fill)
            fill(modal);
    } else {
        // If there is no matching answer, the test fails; the dialog is then cancelled when it has
        // a cancel button, otherwise closed.
        ADD_FAILURE() << "no answer for the dialog \"" << seen.Title << "\"";
        if (auto* cancel = modal->findChild<QAbstractButton*>("frmcancelbtn"))
            target = cancel;
    }
    // The dialog is recorded before the click, because the click may open the next dialog at once
    // and Dialogs() must stay in order.
    m_dialogs.push_back(seen);
    if (target)
        target->click();
    else
        modal->close();
}

bool TTerminalFixture::WaitUntil(const std::function<bool()>& done, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Events are processed for at most 5 ms per round, then the thread sleeps 1 ms. With timer
    // scale 0.001 the 300 ms table timer fits well within the default 5000 ms.
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    // done() is checked once more, so a condition that becomes true just as the time runs out
    // still counts.
    return done();
}

std::string TTerminalFixture::ProgramDir() const { return m_store->ProgramDir(); }

std::string TTerminalFixture::ReadData(const std::string& code) const
{
    QFile file(QString::fromStdString(DynCompat(code)));
    // A missing or unreadable file gives the same empty string as an empty file; DataExists tells
    // the two apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void TTerminalFixture::WriteData(const std::string& code, const std::string& bytes) const
{
    // Replaced whole, never truncated in place: terminals that share a data folder start side by
    // side and may read the file at any moment.
    QSaveFile file(QString::fromStdString(DynCompat(code)));
    // Any failed step, including the commit, throws. Until commit() succeeds the old file stays as
    // it was.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit())
        throw std::runtime_error("cannot write the test data file " + code);
}

bool TTerminalFixture::DataExists(const std::string& code) const
{
    return QFile::exists(QString::fromStdString(DynCompat(code)));
}

std::vector<std::string> TTerminalFixture::ActivityLog() const { return m_log->Get(); }

} // namespace zentova::testing
