// A terminal in the test process: a temporary program folder with the chosen data files, the
// real main window started offscreen on it, controls pressed by their names, dialogs answered
// as they come up, and screen timers run at a chosen scale so that minutes pass in
// milliseconds. Every screen test builds on it:
//
//     TTerminalFixture terminal(TTerminalSetup().WithData("PER", bytes).WithTimerScale(0.001));
//     terminal.Answer("Don't Close");
//     terminal.Press("cnfusrxpt");
//     EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
#pragma once

#include "common/screen_code.h"

#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class QTemporaryDir;
class QTimer;

namespace zentova {

class TDataStore;
class TScreenFlow;
class TServerLink;
class TUserActivityLog;
class Tmfrm;

namespace testing {

class TTerminalFixture;

struct TTerminalSetup {
    // The command line: empty for a server or standalone terminal, {"client"} ...
    std::vector<std::string> Arguments;
    // The module profile BLD (every module by default).
    std::string ModuleProfile = std::string(7, '\1');
    // Data files by code ("PER", "CFG" ...), written to the data folder before the start.
    std::map<std::string, std::string> DataFiles;
    // Files of the static folder by name ("SalesRes.refc" ...).
    std::map<std::string, std::string> StaticFiles;
    // The scale of the screen timers: 0.001 makes five minutes 300 ms.
    double TimerScale = 1.0;
    // Answers for dialogs that come up while the terminal starts (see Answer).
    std::vector<std::string> Answers;
    // A client's link to its server (none: the client starts without one).
    std::function<std::unique_ptr<TServerLink>()> ServerLink;
    // Runs once the main window is created, before the first screen (to plug hooks in that the
    // first screen already uses).
    std::function<void(Tmfrm&)> BeforeFirstScreen;
    // Runs on the empty program folder, before the data files are written (to put the data
    // folder on a file system of its own).
    std::function<void(const QString& programDir)> PrepareFolder;
    // The program's own error handling and reporter (an unhandled error shows its report and
    // ends the terminal as Ended()); by default errors only go to standard error.
    bool ErrorHandling = false;
    // The port of the terminal network (0: a server listens on any free one).
    int NetworkPort = 0;
    // A client connects through the program's own server link (ServerLink left empty).
    bool NetworkLink = false;
    // The port of the handheld server (0: any free one; none: the one of the settings).
    std::optional<int> HandheldPort = 0;
    // The addresses the Network Server screen lists for handhelds (not set: none).
    std::function<std::vector<std::string>()> HandheldAddresses;
    // The installation's first start: no module profile is written, `FirstStart` queues the
    // answers for its dialogs (Answer), then the program's own first start runs before the main
    // window; cancelled, the terminal only reports Ended().
    std::function<void(TTerminalFixture&)> FirstStart;

    TTerminalSetup& WithArguments(std::vector<std::string> arguments)
    {
        Arguments = std::move(arguments);
        return *this;
    }
    TTerminalSetup& WithModules(std::string profile)
    {
        ModuleProfile = std::move(profile);
        return *this;
    }
    TTerminalSetup& WithData(const std::string& code, std::string bytes)
    {
        DataFiles[code] = std::move(bytes);
        return *this;
    }
    TTerminalSetup& WithStatic(const std::string& name, std::string bytes)
    {
        StaticFiles[name] = std::move(bytes);
        return *this;
    }
    TTerminalSetup& WithTimerScale(double scale)
    {
        TimerScale = scale;
        return *this;
    }
    TTerminalSetup& WithAnswer(std::string button)
    {
        Answers.push_back(std::move(button));
        return *this;
    }
    TTerminalSetup& WithBeforeFirstScreen(std::function<void(Tmfrm&)> step)
    {
        BeforeFirstScreen = std::move(step);
        return *this;
    }
    TTerminalSetup& WithPreparedFolder(std::function<void(const QString& programDir)> prepare)
    {
        PrepareFolder = std::move(prepare);
        return *this;
    }
    TTerminalSetup& WithErrorHandling()
    {
        ErrorHandling = true;
        return *this;
    }
    TTerminalSetup& WithFirstStart(std::function<void(TTerminalFixture&)> answers)
    {
        FirstStart = std::move(answers);
        return *this;
    }
    TTerminalSetup& WithServerLink(std::function<std::unique_ptr<TServerLink>()> link)
    {
        ServerLink = std::move(link);
        return *this;
    }
};

class TTerminalFixture {
public:
    using TSetup = TTerminalSetup;

    // Starts the terminal and waits until its first screen is shown, unless the start ends the
    // program (then only Ended() or Restarted() and the dialogs tell what happened).
    explicit TTerminalFixture(TSetup setup = {});
    ~TTerminalFixture();
    TTerminalFixture(const TTerminalFixture&) = delete;
    TTerminalFixture& operator=(const TTerminalFixture&) = delete;

    Tmfrm& Main() const { return *m_main; }
    TScreenFlow& Flow() const;
    TScreenCode Screen() const;

    // A control by its name: in this terminal's main or frame window, else in any window of the
    // program (dialogs, secondary windows); null when there is none.
    template <class T = QWidget>
    T* Find(const QString& name) const
    {
        return qobject_cast<T*>(FindWidget(name));
    }
    QWidget* FindWidget(const QString& name) const;
    // Presses a button or clickable area by its name; the test fails when it is missing or
    // disabled. Returns once the press (and every dialog it opened) is over.
    void Press(const QString& name);

    // The answer to the next field dialog or message box: the caption of the button to press.
    // Alerts need no answer: each is dismissed as it appears. A field dialog that comes up
    // without an answer waiting is cancelled and the test fails.
    void Answer(const std::string& button);
    // The same, with the field dialog's fields filled first, in order: an edit box or a text
    // area gets the text typed ("\r\n" typed as Enter), a drop-down list the choice at the
    // index the text gives ("" for none). A
    // dialog whose check refuses (an alert over it) takes the next answer.
    void Answer(const std::string& button, const std::vector<std::string>& fields);
    // The same, after `fill` has run on the dialog window (to look at what it shows, or to fill
    // it by hand).
    void Answer(const std::string& button, std::function<void(QWidget* dialog)> fill);
    struct TSeenDialog {
        std::string Title;
        std::string Text; // an alert's text; empty for a field dialog
        std::string Pressed;
    };
    // Every dialog and alert seen so far, oldest first.
    const std::vector<TSeenDialog>& Dialogs() const { return m_dialogs; }
    bool AnswersLeft() const { return !m_answers.empty(); }

    // Processes events until `done` answers true or the time has passed; returns done().
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) const;

    std::string ProgramDir() const;
    // Data files of the data folder by code or file name.
    std::string ReadData(const std::string& code) const;
    void WriteData(const std::string& code, const std::string& bytes) const;
    bool DataExists(const std::string& code) const;

    // The program asked to end (the orderly exit, message 1027, or killing itself after repairing
    // its settings) or to start again.
    bool Ended() const { return m_ended; }
    // The addresses the program asked the desktop's browser to open (none is opened).
    const std::vector<std::string>& OpenedInBrowser() const { return m_openedInBrowser; }
    bool Restarted() const { return m_restarted; }
    // The power-off commands handed over (they are never run).
    const std::vector<std::vector<std::string>>& PowerOffs() const { return m_powerOffs; }
    std::vector<std::string> ActivityLog() const;

private:
    void AnswerOpenDialog();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TDataStore> m_store;
    std::unique_ptr<TUserActivityLog> m_log;
    std::unique_ptr<Tmfrm> m_main;
    std::unique_ptr<QTimer> m_answerTimer;
    struct TAnswer {
        std::string button;
        std::vector<std::string> fields;
        std::function<void(QWidget*)> fill;
    };
    std::deque<TAnswer> m_answers;
    std::vector<TSeenDialog> m_dialogs;
    bool m_ended = false;
    bool m_restarted = false;
    std::vector<std::vector<std::string>> m_powerOffs;
    std::vector<std::string> m_openedInBrowser;
    QByteArray m_previousRuntimeFolder;
};

} // namespace testing
} // namespace zentova
