// The installer's wizard driven through its real window offscreen: pages and buttons, the
// folder chooser, no close while copying, the upgrade question and a failing command's message.
#include "common/install_record.h"
#include "installer/ui/dir_sel_dialog.h"
#include "installer/ui/versions_dialog.h"
#include "installer/ui/wizard_window.h"
#include "installer_fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QTimer>

#include <optional>
#include <sys/stat.h>

namespace zentova {
namespace {

// Upper bound in milliseconds for WaitFor when no other timeout is given; a wait that reaches it
// reports the awaited condition as not met.
constexpr int kWaitMs = 20000;

// Polls `done` while pumping the Qt event loop, so timers, queued signals and repaints of the
// wizard keep running during the wait. Returns whether the condition held at the end.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = kWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Each round processes events for at most 5 ms, then sleeps 1 ms so the loop does not spin at
    // full speed when no events arrive.
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    // Checked once more after the loop, so a condition met on the final round counts as met rather
    // than as a timeout.
    return done();
}

// Answers the next modal dialog of type T by pressing its button of that name, after `check`
// has looked at it.
template <class T>
void AnswerModal(const QString& button, std::function<void(T&)> check = {})
{
    // The timer lives on the heap and frees itself with deleteLater once it finds the dialog. It
    // must be armed before the action that opens the dialog, because the code opening a modal
    // dialog may not return until the dialog closes, and only event-loop work such as this timer
    // runs meanwhile.
    auto* timer = new QTimer;
    // The timer is also the connection's context object, so the lambda is disconnected when the
    // timer is deleted.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, check] {
        // Fires every 5 ms. While no modal widget of type T is active, the tick does nothing and
        // the timer keeps running.
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the check and the click, so a later tick cannot answer the same dialog
        // again or answer a dialog opened afterwards.
        timer->stop();
        timer->deleteLater();
        if (check)
            check(*dialog);
        // `template` is required because T is a dependent type; the button is looked up by object
        // name among the dialog's children.
        QAbstractButton* pressed = dialog->template findChild<QAbstractButton*>(button);
        if (!pressed) {
            // QMessageBox buttons have no names: press the first one.
            const auto buttons = dialog->template findChildren<QAbstractButton*>();
            pressed = buttons.isEmpty() ? nullptr : buttons.first();
        }
        // ASSERT inside this void lambda only returns from the lambda, so a missing button fails
        // the test without pressing anything.
        ASSERT_NE(pressed, nullptr);
        // A real mouse click goes through the button's clicked signal, just as a user's press
        // would.
        QTest::mouseClick(pressed, Qt::LeftButton);
    });
    timer->start(5);
}

// Bundles a test folder, the installer fixture and the wizard form built on them. Members are
// destroyed in reverse order, so the form goes before the fixture and the folder.
class TWizardRun {
public:
    TTestFolder folder;
    TInstallerFixture fixture;
    std::unique_ptr<TForm1> form;
    // Exit code handed to the options' end callback; stays empty until the wizard ends, so tests
    // can tell "not ended" from any code. These tests expect 0 after Finish, 2 on close or cancel
    // before installing, and 1 after a failure.
    std::optional<int> ended;

    // These paths end with a slash so callers can append file names directly, as Setup() +
    // "fixture.so" does.
    std::string Setup() const { return folder / "setup/"; }
    std::string ProgramFiles() const { return folder / "opt/"; }
    std::string Records() const { return folder / "records/"; }

    // pauseScale is passed straight into the options. The default is small, and the test that must
    // catch the wizard while copying passes a larger value.
    void Start(double pauseScale = 0.01)
    {
        // Creates the setup folder before the fixture writes into it. Tests that put their own
        // files there create it earlier, which create_directories accepts.
        fs::create_directories(Setup());
        fixture.WriteTo(Setup());
        TInstallerOptions options;
        options.installerFolder = Setup();
        options.programFiles = ProgramFiles();
        options.recordFolder = Records();
        options.pauseScale = pauseScale;
        // Captures this, so the form must not outlive the run; the member order makes sure it does
        // not.
        options.end = [this](int code) { ended = code; };
        form = std::make_unique<TForm1>(options);
        // FormCreate is called explicitly after construction. Tests then wait with WaitLoaded
        // before pressing buttons.
        form->FormCreate();
    }

    template <class T = QWidget>
    T& Control(const char* name)
    {
        // Looks up the form's child by object name; if it is missing, EXPECT records a failure
        // that names the control.
        T* control = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return *control;
    }

    void Press(const char* name) { QTest::mouseClick(&Control<QPushButton>(name), Qt::LeftButton); }
    // Checks the form's current page on each poll until it equals `page` or the wait times out.
    bool WaitPage(TWizardPage page) { return WaitFor([&] { return form->CurrentPage() == page; }); }
    bool WaitLoaded()
    {
        // The wizard counts as loaded once a child named EndFrame exists and Next is enabled.
        return WaitFor([&] { return form->findChild<QWidget*>("EndFrame") && Control<QPushButton>("NextButton").isEnabled(); });
    }
};

TEST(WizardTest, PagesLeadFromWelcomeThroughTheChosenFolderToFinish)
{
    TWizardRun run;
    run.Start();
    EXPECT_EQ(run.form->windowTitle(), "Zentova Installation - Qel");
    EXPECT_EQ(run.form->maximumHeight(), 491);
    EXPECT_EQ(run.Control<QLabel>("headlinelab").text(), "Zentova");
    EXPECT_EQ(run.Control<QLabel>("subtitlelab").text(), "Point of Sale");
    // Title and header labels are checked before loading completes; the welcome text and the
    // button states only after it.
    ASSERT_TRUE(run.WaitLoaded());
    EXPECT_TRUE(run.Control<QLabel>("welcometextlab").text().startsWith("This will install Zentova on your computer.\n\n\n"));
    EXPECT_FALSE(run.Control<QPushButton>("BackButton").isEnabled()); // no setup guide beside the installer

    run.Press("NextButton");
    ASSERT_EQ(run.form->CurrentPage(), TWizardPage::Licence);
    EXPECT_EQ(run.Control<QPlainTextEdit>("licensebox").toPlainText(), "Licence text of the test.");
    // Next stays disabled until the licence is accepted, and choosing decline disables it again.
    EXPECT_FALSE(run.Control<QPushButton>("NextButton").isEnabled());
    run.Control<QRadioButton>("acceptbox").click();
    EXPECT_TRUE(run.Control<QPushButton>("NextButton").isEnabled());
    run.Control<QRadioButton>("declinebox").click();
    EXPECT_FALSE(run.Control<QPushButton>("NextButton").isEnabled());
    run.Press("BackButton");
    EXPECT_EQ(run.form->CurrentPage(), TWizardPage::Welcome);
    // After returning to the licence page, acceptance is clicked again before moving on.
    run.Press("NextButton");
    run.Control<QRadioButton>("acceptbox").click();
    run.Press("NextButton");
    ASSERT_EQ(run.form->CurrentPage(), TWizardPage::Destination);
    // The default destination is program files plus company and product folders, with no trailing
    // slash; the chooser results below do end with one.
    EXPECT_EQ(run.Control<QLineEdit>("dirbox").text().toStdString(), run.ProgramFiles() + "Marvento/Zentova");

    // The chooser: the program-files folder gets the company folder, any other folder does not.
    fs::create_directories(run.folder / "elsewhere");
    // For example, choosing opt/ gives opt/Marvento/Zentova/, while choosing elsewhere gives
    // elsewhere/Zentova/.
    const struct {
        std::string chosen;
        std::string destination;
    } choices[] = {{run.ProgramFiles(), run.ProgramFiles() + "Marvento/Zentova/"},
                   {run.folder / "elsewhere", run.folder / "elsewhere/Zentova/"}};
    for (const auto& choice : choices) {
        fs::create_directories(choice.chosen);
        // Armed before BrowseButton is pressed because the chooser is modal. The check selects the
        // folder inside the dialog, and then OK is clicked.
        AnswerModal<TDirSelDialog>("OKButton", [&](TDirSelDialog& chooser) {
            chooser.SelectFolder(QString::fromStdString(choice.chosen));
        });
        run.Press("BrowseButton");
        EXPECT_EQ(run.Control<QLineEdit>("dirbox").text().toStdString(), choice.destination);
    }

    // A folder the installation would refuse is named on the page, which stays for another.
    fs::create_directories(run.folder / "outside");
    // The link sits exactly where the installation would go, at elsewhere/Zentova, so the next
    // press of Next must be refused.
    fs::create_symlink(run.folder / "outside", run.folder / "elsewhere/Zentova");
    QString refusal;
    // Empty name, because the box's buttons have none and the first is pressed instead. The check
    // copies the message text out before the box closes.
    AnswerModal<QMessageBox>("", [&](QMessageBox& box) { refusal = box.text(); });
    run.Press("NextButton");
    EXPECT_EQ(run.form->CurrentPage(), TWizardPage::Destination);
    EXPECT_TRUE(refusal.startsWith(QString::fromStdString("The installation folder " + (run.folder / "elsewhere/Zentova")
                                                          + " is a link to ")))
        << refusal.toStdString();
    // Removing the link lets the next press of Next go on to Progress with the same chosen folder.
    fs::remove(run.folder / "elsewhere/Zentova");

    run.Press("NextButton");
    EXPECT_EQ(run.form->CurrentPage(), TWizardPage::Progress);
    // Cancel is already disabled when the Progress page shows.
    EXPECT_FALSE(run.Control<QPushButton>("CancelButton").isEnabled());
    ASSERT_TRUE(run.WaitPage(TWizardPage::Finish));
    EXPECT_EQ(run.Control<QLabel>("statuslab").text(), "Installation Completed");
    EXPECT_EQ(ReadFileBytes(run.folder / "elsewhere/Zentova/Zentova"), ProgramWithVersion("2.0.0.0"));
    // Reaching Finish does not end the installer; only pressing Finish calls the end callback,
    // with 0.
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(run.Control<QPushButton>("NextButton").text(), "Finish");
    const std::string installed = run.folder / "elsewhere/Zentova/";
    EXPECT_EQ(run.Control<QLabel>("endwherelab").text().toStdString(),
              "Zentova was installed in " + installed + ".\n\nStart it from the application menu (Zentova) or run "
                  + installed + "Zentova.");
    // Every page's headline is bold; there is no maker's link without an address to point to.
    for (const char* headline : {"welcomelab", "agreeheadlab", "dirheadlab", "proheadlab", "endheadlab"})
        EXPECT_TRUE(run.Control<QLabel>(headline).font().bold()) << headline;
    EXPECT_FALSE(run.Control<QLabel>("endtextlab").font().bold());
    EXPECT_EQ(run.form->findChild<QLabel*>("linklab"), nullptr);
    run.Press("NextButton");
    EXPECT_EQ(run.ended, 0);
}

// The chooser opens at a folder among many: once the folders are read it is selected and in view,
// and a folder the user picks then stays picked.
TEST(WizardTest, TheFolderChooserOpensScrolledToItsFolder)
{
    TTestFolder folder;
    // Creates 300 sibling folders, f1000 to f1299, so the list is much taller than its view and
    // f1250 needs scrolling to be seen.
    for (int k = 0; k < 300; ++k)
        fs::create_directories(folder / ("f" + std::to_string(1000 + k)));
    const std::string start = folder / "f1250";
    TDirSelDialog chooser(start, nullptr);
    chooser.show();
    QTreeView& list = chooser.FolderList();
    // True only when the selected path equals `path` and the current row's rectangle lies wholly
    // inside the viewport.
    const auto inView = [&](const std::string& path) {
        const QModelIndex current = list.currentIndex();
        return chooser.SelectedFolder() == path && list.viewport()->rect().contains(list.visualRect(current));
    };
    EXPECT_TRUE(WaitFor([&] { return inView(start); })) << chooser.SelectedFolder();
    // Picks the sibling at row 3 under the same parent as the current folder.
    const QModelIndex other = list.model()->index(3, 0, list.currentIndex().parent());
    list.setCurrentIndex(other);
    const std::string picked = chooser.SelectedFolder();
    // Gives any delayed reading or reselection 200 ms to run; the picked folder must survive it.
    QTest::qWait(200);
    EXPECT_EQ(chooser.SelectedFolder(), picked);
    EXPECT_NE(picked, start);
}

TEST(WizardTest, ASetupGuideBesideTheInstallerIsOfferedOnTheWelcomePage)
{
    TWizardRun run;
    // Written before Start, so the wizard finds the guide beside the installer when it loads.
    WriteAll(run.Setup() + "Setup-Guide.pdf", "%PDF-1.4");
    run.Start();
    ASSERT_TRUE(run.WaitLoaded());
    const QString text = run.Control<QLabel>("welcometextlab").text();
    EXPECT_TRUE(text.contains("may not be required.\n\n\nIt is also strongly recommended that you read the Setup "
                              "Guide by clicking on the appropriate button below (Requires Adobe Reader).\n\n\n\n"
                              "Click Next to continue, or Cancel to exit Setup."))
        << text.toStdString();
    // On the Welcome page, Back serves as the guide button and is enabled, unlike the first test,
    // where there is no guide.
    EXPECT_EQ(run.Control<QPushButton>("BackButton").text(), "Setup Guide");
    EXPECT_TRUE(run.Control<QPushButton>("BackButton").isEnabled());
    // Returning from the licence page gives Back its caption again.
    run.Press("NextButton");
    EXPECT_EQ(run.Control<QPushButton>("BackButton").text(), "< Back");
    run.Press("BackButton");
    EXPECT_EQ(run.Control<QPushButton>("BackButton").text(), "Setup Guide");
}

TEST(WizardTest, WindowCannotBeClosedWhileCopying)
{
    TWizardRun run;
    // A larger pause scale slows the run, so the "Copying Files" status can be caught before
    // copying ends.
    run.Start(0.3);
    ASSERT_TRUE(run.WaitLoaded());
    run.Press("NextButton");
    run.Control<QRadioButton>("acceptbox").click();
    run.Press("NextButton");
    run.Press("NextButton");
    ASSERT_EQ(run.form->CurrentPage(), TWizardPage::Progress);
    ASSERT_TRUE(WaitFor([&] { return run.Control<QLabel>("statuslab").text() == "Copying Files"; }));
    // While copying, close() returns false: the window stays visible and the end callback is not
    // called.
    EXPECT_FALSE(run.form->close());
    EXPECT_TRUE(run.form->isVisible());
    EXPECT_FALSE(run.ended);
    ASSERT_TRUE(run.WaitPage(TWizardPage::Finish));
    // Once Finish is reached, closing is accepted and ends with code 0, just as pressing Finish
    // does.
    EXPECT_TRUE(run.form->close());
    EXPECT_EQ(run.ended, 0);
}

TEST(WizardTest, ClosingOrCancellingBeforeInstallingEndsAtOnce)
{
    // Each way out gets a fresh run. Both end with code 2 and create nothing under program files.
    for (const bool cancel : {false, true}) {
        TWizardRun run;
        run.Start();
        ASSERT_TRUE(run.WaitLoaded());
        if (cancel)
            run.Press("CancelButton");
        else
            EXPECT_TRUE(run.form->close());
        EXPECT_EQ(run.ended, 2);
        EXPECT_FALSE(fs::exists(run.ProgramFiles()));
    }
}

TEST(WizardTest, EarlierInstallationOfTheSameVersionIsUpgradedInPlace)
{
    TWizardRun run;
    // The earlier installation is recorded with WriteInstallLocation at a folder outside program
    // files, so the upgrade must follow the record.
    const std::string installed = run.folder / "pos/";
    WriteAll(installed + "Zentova", ProgramWithVersion("2.0.0.0"));
    WriteAll(installed + "static/LoadingRes.refc", "older pictures");
    WriteAll(installed + "dynamic/DAT.dynamic", "sales");
    WriteInstallLocation(run.Records(), installed);
    // Before-commands and library calls belong to a new installation only; programs after
    // copying run on an upgrade too.
    fs::create_directories(run.Setup());
    fs::copy_file(ZENTOVA_TEST_SETUP_FIXTURE, run.Setup() + "fixture.so");
    // Shell script that appends its first argument to the file named by its second, showing which
    // program commands ran.
    WriteAll(run.Setup() + "marker", "#!/bin/sh\necho \"$1\" >> \"$2\"\n");
    run.fixture.before.Add({"marker", "before " + (run.folder / "ran.txt"), "", false, TCommandKind::RunProgram});
    // RecordArguments must not run on an upgrade; the missing arguments.txt below checks that.
    run.fixture.after.Add({"fixture.so", "RecordArguments", "", false, TCommandKind::CallLibrary});
    run.fixture.after.Add({"marker", "after " + (run.folder / "ran.txt"), "", false, TCommandKind::RunProgram});

    std::string installedVersion, newVersion;
    // Armed before Start because the versions question comes up while the wizard starts.
    // UpgradeButton chooses the upgrade, and the check records both version labels.
    AnswerModal<TVersionsDialog>("UpgradeButton", [&](TVersionsDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "User Input Required");
        EXPECT_TRUE(dialog.findChild<QLabel*>("questionlab")->font().bold());
        installedVersion = dialog.findChild<QLabel*>("installedlab")->text().toStdString();
        newVersion = dialog.findChild<QLabel*>("newversionlab")->text().toStdString();
    });
    run.Start();
    // Upgrading goes straight to Progress, with the recorded folder as the target.
    ASSERT_TRUE(WaitFor([&] { return run.form->Upgrading(); }));
    EXPECT_EQ(installedVersion, "2.0.0.0");
    EXPECT_EQ(newVersion, "2.0.0.0");
    EXPECT_EQ(run.form->CurrentPage(), TWizardPage::Progress);
    EXPECT_EQ(run.form->Folder(), installed);
    ASSERT_TRUE(run.WaitPage(TWizardPage::Finish));
    // Static files are replaced with the package's content, new subroutines appear, and dynamic
    // data is kept.
    EXPECT_EQ(ReadFileBytes(installed + "static/LoadingRes.refc"), "pictures");
    EXPECT_EQ(ReadFileBytes(installed + "subroutines/wmsend"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(ReadFileBytes(installed + "dynamic/DAT.dynamic"), "sales");
    // Only the after program ran: the file holds "after" and no "before" line.
    EXPECT_EQ(ReadFileBytes(run.folder / "ran.txt"), "after\n");
    EXPECT_FALSE(fs::exists(installed + "arguments.txt"));
    EXPECT_FALSE(fs::exists(run.ProgramFiles()));
}

TEST(WizardTest, NewInstallationLeavesTheEarlierOneAlone)
{
    TWizardRun run;
    // Written under Marvento/Trevanel with no install record, yet the versions dialog still
    // reports its version, 1.0.0.0.
    WriteAll(run.ProgramFiles() + "Marvento/Trevanel/Zentova", ProgramWithVersion("1.0.0.0"));
    std::string installedVersion;
    AnswerModal<TVersionsDialog>("NewInstallButton", [&](TVersionsDialog& dialog) {
        installedVersion = dialog.findChild<QLabel*>("installedlab")->text().toStdString();
    });
    run.Start();
    ASSERT_TRUE(run.WaitLoaded());
    EXPECT_EQ(installedVersion, "1.0.0.0");
    // Choosing a new installation keeps the wizard on Welcome with the default destination, unlike
    // the upgrade.
    EXPECT_FALSE(run.form->Upgrading());
    EXPECT_EQ(run.form->CurrentPage(), TWizardPage::Welcome);
    EXPECT_EQ(run.form->Folder(), run.ProgramFiles() + "Marvento/Zentova");
}

// A failing command, and a package cut after the wizard opened: the message box sits on the
// wizard, is captioned with the status and says what is wrong; the installer ends with a failure.
TEST(WizardTest, FailuresAreShownOnTheWizardAndEndTheInstaller)
{
    enum class TFault { MissingFunction, FailingFunction, CutPackage };
    const struct {
        const char* label;
        TFault fault;
        const char* caption;
        const char* text;
    } cases[] = {
        {"missing function", TFault::MissingFunction, "Running Processes After Install",
         "fixture.so loaded. But failed to find NoSuchFunction"},
        // The function's own reason is shown, not only on standard error.
        {"failing function", TFault::FailingFunction, "Running Processes After Install",
         "FailDuringRun found. But exception detected during run.\n\nthe fixture fails"},
        {"cut package", TFault::CutPackage, "Copying Files",
         "The installation package is damaged or incomplete, so Setup cannot use it.\n\nContainer '"},
    };
    for (const auto& c : cases) {
        TWizardRun run;
        fs::create_directories(run.Setup());
        fs::copy_file(ZENTOVA_TEST_SETUP_FIXTURE, run.Setup() + "fixture.so");
        if (c.fault == TFault::MissingFunction)
            run.fixture.after.Add({"fixture.so", "NoSuchFunction", "", false, TCommandKind::CallLibrary});
        if (c.fault == TFault::FailingFunction)
            run.fixture.after.Add({"fixture.so", "FailDuringRun", "", false, TCommandKind::CallLibrary});
        // Gives the package a 100000-byte file, so the package data file is large before it is cut
        // in half below.
        run.fixture.packageFiles["static\\LoadingRes.refc"] = std::string(100000, 'p');
        run.Start();
        ASSERT_TRUE(run.WaitLoaded());
        // The package is cut only after loading, so the wizard opens normally and copying is where
        // the damage shows.
        if (c.fault == TFault::CutPackage) {
            const std::string bytes = ReadFileBytes(run.Setup() + "PackageData.refc");
            WriteFileBytes(run.Setup() + "PackageData.refc", bytes.substr(0, bytes.size() / 2));
        }
        run.Press("NextButton");
        run.Control<QRadioButton>("acceptbox").click();
        run.Press("NextButton");
        QString caption, text;
        QWidget* parent = nullptr;
        // Armed just before the last press of Next, which starts installing; the check records the
        // caption, the text and the parent.
        AnswerModal<QMessageBox>("", [&](QMessageBox& box) {
            caption = box.windowTitle();
            text = box.text();
            parent = box.parentWidget();
        });
        run.Press("NextButton");
        ASSERT_TRUE(WaitFor([&] { return run.ended.has_value(); })) << c.label;
        // Code 1 marks failure, distinct from 0 after Finish and 2 on close or cancel.
        EXPECT_EQ(run.ended, 1) << c.label;
        EXPECT_EQ(caption, c.caption) << c.label;
        EXPECT_TRUE(text.startsWith(c.text)) << c.label << ": " << text.toStdString();
        // The box's parent must be the form itself, so it sits on the wizard.
        EXPECT_EQ(parent, run.form.get()) << c.label;
        EXPECT_NE(run.form->CurrentPage(), TWizardPage::Finish) << c.label;
    }
}

} // namespace
} // namespace zentova
