// The screen flow in the running terminal: the main menu built from BLD, the set-up links, the
// guards with their dialogs, the return from the sales screens, the orderly exit through the
// "Void" screen with the edit rule of the master files, fades and the per-terminal timers.
#include "sales_road.h"

#include "common/implicit_sync.h"
#include "common/soft_error.h"
#include "common/ui/alert_window.h"
#include "common/ui/dialog_stack.h"
#include "common/ui/shell_windows.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/ui/history_screen.h"
#include "shell/fade_speed.h"
#include "shell/message_endpoint.h"
#include "shell/screen_flow.h"
#include "shell/ui/config_screen.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/login_screen.h"
#include "shell/ui/main_screen.h"
#include "shell/ui/main_menu.h"
#include "shell/ui/main_window.h"
#include "shell/ui/shell_host.h"
#include "store/data_store.h"
#include "store/users.h"

#include <gtest/gtest.h>

#include "common/builtin_keys.h"
#include "common/date_time.h"
#include "common/field_list.h"
#include "common/refc_writer.h"
#include "common/ui/click_area.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace zentova {
namespace {

using testing::TTerminalFixture;
using testing::TTerminalSetup;
using testing::UsersFile;

std::string PerBytes(double speed, TFadeChoice choice)
{
    // Builds the byte image of a fade-speed file: the double's raw bytes in host order, then one
    // byte for the choice; with an 8-byte double, 6.0 and a choice give 9 bytes.
    std::string bytes(sizeof speed, '\0');
    std::memcpy(bytes.data(), &speed, sizeof speed);
    // The cast keeps only the low byte of the enumerator, so the file holds exactly one byte for
    // the choice after the speed.
    bytes += static_cast<char>(choice);
    return bytes;
}

// An editing screen reduced to its file: a working copy on entry, copied back when the edits
// are discarded (the users screen's own tests cover its list).
class TUsersFileProbe : public TScreen {
public:
    // Takes the User code, so once registered it answers the users-screen link in place of the
    // real screen; the navigator is held by reference and must outlive the probe.
    explicit TUsersFileProbe(TScreenNavigator& flow) : TScreen(TScreenCode::User), m_flow(flow) {}
    void Enter(TScreenCode) override
    {
        // The working copy is made on every entry, so a later restore always goes back to the file
        // as it was when the screen was last entered.
        LogicalCopyFile("USR", "USR2");
        // Marks and the changed flag are reset on entry so that a mark or edit from an earlier
        // visit cannot make the next leave restore the file.
        m_flow.ClearMarks();
        m_flow.SetChanged(Code(), false);
    }
    bool Leave(TScreenCode target) override
    {
        // DiscardEdits is given the target, the screens that must ask (only Void here), the
        // changed flag and the file's caption; the tests below show a DontSave mark restoring
        // without a dialog, while leaving for Void with changes asks "Save Users Master File?"
        // first.
        if (m_flow.DiscardEdits(target, {TScreenCode::Void}, m_flow.Changed(Code()), "Users Master File"))
            LogicalCopyFile("USR2", "USR");
        // Always true, so this probe never refuses to be left and the flow goes on to the target.
        return true;
    }

private:
    TScreenNavigator& m_flow;
};

TEST(TerminalScreensTest, MainMenuFromTheModuleProfileAndTheSetUpLinks)
{
    // Inventory, Reports and Setup only.
    TTerminalFixture terminal(TTerminalSetup().WithModules(std::string("\0\0\1\0\1\0\1", 7)));
    // Right after start-up a standalone terminal sits on the main menu, and its last logged step
    // is the change to Main.
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(terminal.ActivityLog().back(), "ChangeScreen(Main)");
    auto* frame = terminal.Main().FrameWindow();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), "Main Menu");
    // The frame takes the menu's size, so a menu with fewer modules gives a smaller frame.
    EXPECT_EQ(frame->size(), terminal.Main().MainMenu()->size());
    // Buttons are numbered from 0 in profile order, so three modules give bmlab0area to bmlab2area
    // and no fourth button exists.
    EXPECT_EQ(terminal.Find("bmlab3area"), nullptr);

    // The third button is "Setup And Master Files".
    terminal.Press("bmlab2area");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Config);
    EXPECT_EQ(frame->windowTitle(), "Setup And Master Files");
    EXPECT_EQ(frame->size(), terminal.Main().ConfigScreen().Panel()->size());
    // Config records itself as the back screen, so the set-up sub-screens below return to it
    // rather than to Main.
    EXPECT_EQ(terminal.Flow().BackScreen(), TScreenCode::Config);
    terminal.Press("cnfsdtxpt");
    EXPECT_EQ(terminal.Screen(), TScreenCode::SDT);
    // Saving on the SDT screen goes back to the recorded back screen.
    terminal.Press("sdtsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    // The finish area leaves set-up for the main menu, and the frame title goes back with it.
    terminal.Press("cnffinisharea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(frame->windowTitle(), "Main Menu");
}

TEST(TerminalScreensTest, PicturesAndTheReportTemplateComeFromTheContainers)
{
    // A plain 600 by 150 picture written as BMP into a byte array, so the menu size below can only
    // come from this picture.
    QImage menu(600, 150, QImage::Format_RGB32);
    menu.fill(Qt::white);
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(menu.save(&buffer, "BMP"));
    // Both containers are written with the resource key; the terminal reads mainmenu3.bmp from
    // SetupRes.refc and report.xls from ReportsRes.refc.
    TREFCWriter setup(ResourceKey());
    setup.Add("mainmenu3.bmp", bitmap.toStdString());
    TREFCWriter reports(ResourceKey());
    reports.Add("report.xls", "the template workbook");
    TTerminalFixture terminal(TTerminalSetup()
                                  .WithModules(std::string("\0\1\0\0\0\0\0", 7))
                                  .WithStatic("SetupRes.refc", setup.Image())
                                  .WithStatic("ReportsRes.refc", reports.Image()));
    // One module: 18 + 56 pixels under the container's picture.
    EXPECT_EQ(terminal.Main().MainMenu()->size(), QSize(600, 150 + 18 + 56));
    // The template path points at a file whose bytes are exactly the entry stored in the reports
    // container.
    QFile workbook(QString::fromStdString(terminal.Main().ReportTemplatePath()));
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    EXPECT_EQ(workbook.readAll(), "the template workbook");
}

TEST(TerminalScreensTest, SalesModuleNeedsUsersAndCategories)
{
    // The default set-up has no users file, so the sales button meets its first guard.
    TTerminalFixture terminal;
    terminal.Press("bmlab1area");
    // A refused guard leaves the screen on Main and adds exactly one alert with its title and
    // text.
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    ASSERT_EQ(terminal.Dialogs().size(), 1u);
    EXPECT_EQ(terminal.Dialogs()[0].Title, "Cannot Load Sales Module");
    EXPECT_EQ(terminal.Dialogs()[0].Text, "There are no users,\r\n please create one in the Users Master File.");

    // Replacing the hook with fixed counts lets the guard of bmlab0area be reached on its own; it
    // raises its own alert and the screen still stays on Main.
    terminal.Main().MainScreen().Hooks().SalesInitCounts = [] { return TSalesInitCounts{2, 0, false}; };
    terminal.Press("bmlab0area");
    ASSERT_EQ(terminal.Dialogs().size(), 2u);
    EXPECT_EQ(terminal.Dialogs()[1].Title, "Cannot Load Server Module");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
}

TEST(TerminalScreensTest, OpenOrdersAskBeforeASetUpScreen)
{
    TTerminalFixture terminal;
    // An order is opened on table 0 and owned by 0, so the set-up guard sees an open table.
    ASSERT_TRUE(terminal.Main().Tables().OpenTable(0, 0));

    // Answers are queued before the press; "Don't Close" keeps the order, refuses the change and
    // leaves the frame title alone.
    terminal.Answer("Don't Close");
    terminal.Press("bmlab6area");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(terminal.Main().Tables().Order(0).owner, 0);
    ASSERT_EQ(terminal.Dialogs().size(), 1u);
    EXPECT_EQ(terminal.Dialogs()[0].Title, "All tables must be closed.");
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "Main Menu");

    // "Close All" closes every owned order, and only then does the change to Config go through.
    terminal.Answer("Close All");
    terminal.Press("bmlab6area");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    EXPECT_FALSE(terminal.Main().Tables().AnyOwned());
}

TEST(TerminalScreensTest, AClientLeavesWithoutAskingAboutOpenTablesWhichAreTheServers)
{
    // A client starts at the sign-in pad, where the exit button is shown.
    TTerminalFixture terminal(TTerminalSetup().WithArguments({"client"}));
    ASSERT_TRUE(terminal.Main().Tables().OpenTable(0, 0));
    terminal.Press("logexitbtn");
    EXPECT_TRUE(terminal.Ended());
    EXPECT_TRUE(terminal.Dialogs().empty());
    // The order is still owned after the exit, so a client neither asks nor closes anything.
    EXPECT_TRUE(terminal.Main().Tables().AnyOwned());
}

TEST(TerminalScreensTest, ReturnFromSalesLocksChangesForTwoSeconds)
{
    // Two seconds pass in 200 ms.
    TTerminalFixture terminal(TTerminalSetup().WithTimerScale(0.1));
    // Counts that pass both sales guards, so the sales button reaches the sign-in screen.
    terminal.Main().MainScreen().Hooks().SalesInitCounts = [] { return TSalesInitCounts{1, 1, false}; };
    TShellHost& host = terminal.Main().Host();
    TDateTime networkTime = EncodeDateTime({2024, 3, 7, 9, 5, 59, 0});
    // The clock reads the variable through a reference, so assigning networkTime later changes
    // what the running clock shows without restarting it.
    host.Clock().SetTimeSource([&] { return networkTime; });
    terminal.Press("bmlab1area");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    // The clock label shows hours and minutes separated by " : ".
    EXPECT_EQ(terminal.Find<QLabel>("logclocklab")->text(), "09 : 05");
    networkTime = EncodeDateTime({2024, 3, 7, 23, 59, 0, 0});
    // Waits for the running clock to tick and pick up the new time, which proves it polls the time
    // source.
    EXPECT_TRUE(terminal.WaitUntil([&] { return terminal.Find<QLabel>("logclocklab")->text() == "23 : 59"; }));
    EXPECT_TRUE(host.InSalesDisplayMode());
    EXPECT_FALSE(terminal.Main().FrameWindow()->isVisible());
    EXPECT_TRUE(terminal.Main().isVisible());
    // In sales display mode the frame is hidden and the main window itself is shown frameless at a
    // fixed 739 by 409.
    EXPECT_EQ(terminal.Main().size(), QSize(739, 409));
    EXPECT_TRUE(terminal.Main().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(host.Clock().IsRunning());

    // Going back to Main ends display mode, stops the clock, hides the main window and starts the
    // change lock.
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Main));
    EXPECT_FALSE(host.InSalesDisplayMode());
    EXPECT_FALSE(host.Clock().IsRunning());
    EXPECT_FALSE(terminal.Main().isVisible());
    EXPECT_TRUE(terminal.Flow().ChangeLocked());
    // While the lock holds, a press that would change screens is ignored and the screen stays
    // Main.
    terminal.Press("bmlab6area");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);

    // Once the lock runs out the frame is visible again and the same press opens set-up.
    ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
    EXPECT_TRUE(terminal.Main().FrameWindow()->isVisible());
    terminal.Press("bmlab6area");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
}

TEST(TerminalScreensTest, SignInPadAdminLeadsToTheMainMenu)
{
    TTerminalFixture terminal;
    // A standalone terminal shows its sign-in pad with the admin button and without the exit
    // button.
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Login));
    EXPECT_TRUE(terminal.Find("logpanel")->isVisible());
    EXPECT_FALSE(terminal.Find("logexitbtn")->isVisible());
    // The only manager has no password: no prompt, and the restricted area opens for the run.
    terminal.Press("logadminbtn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    // The unlock lasts for the run, so later manager-only areas open without asking again.
    EXPECT_TRUE(terminal.Main().Users().RestrictedAreaUnlocked());
    // Reaching the menu from the pad starts the same change lock as the return from sales.
    EXPECT_TRUE(terminal.Flow().ChangeLocked());
}

TEST(TerminalScreensTest, ClientSignInPadOffersOnlyTheExit)
{
    TTerminalFixture client(TTerminalSetup().WithArguments({"client"}));
    ASSERT_EQ(client.Screen(), TScreenCode::Login);
    EXPECT_FALSE(client.Find("logadminbtn")->isVisible());
    client.Press("logexitbtn");
    EXPECT_TRUE(client.Ended());
    // The exit from a client's pad ends the run without entering sales display mode.
    EXPECT_FALSE(client.Main().Host().InSalesDisplayMode());
}

TEST(TerminalScreensTest, ExitThroughVoidRunsTheLeaveStep)
{
    // A users file of one user, "before", password 111: the terminal reads it at start-up.
    const std::string before("\x06" "before" "\x6f\x00", 9);
    TTerminalFixture terminal(TTerminalSetup().WithData("USR", before));
    // The probe replaces the users screen, so only the file copy and the edit rule are tested
    // here.
    terminal.Main().Flow().Register(std::make_unique<TUsersFileProbe>(terminal.Flow()));
    // bmlab6area opens set-up, where cnfusrxpt leads to the users screen.
    terminal.Press("bmlab6area");
    terminal.Press("cnfusrxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::User);

    // "Don't Save" on the users screen restores the file and returns to the set-up screen.
    terminal.WriteData("USR", "added a user");
    terminal.Flow().SetChanged(TScreenCode::User, true);
    // MarkAndGoBack sets the mark, then leaves for the back screen Config; the probe's Leave
    // restores USR from its copy without any dialog.
    ASSERT_TRUE(terminal.Flow().MarkAndGoBack(TEditMark::DontSave));
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    EXPECT_EQ(terminal.ReadData("USR"), before);
    EXPECT_TRUE(terminal.Dialogs().empty());

    // Closing the program with unsaved changes asks; "Don't Save" restores the file first.
    terminal.Press("cnfusrxpt");
    terminal.WriteData("USR", "added another");
    terminal.Flow().SetChanged(TScreenCode::User, true);
    terminal.Answer("Don't Save");
    // The exit goes through Void, which makes DiscardEdits ask; the queued "Don't Save" restores
    // USR before the run ends.
    terminal.Main().MDIExitProc();
    EXPECT_TRUE(terminal.Ended());
    ASSERT_EQ(terminal.Dialogs().size(), 1u);
    EXPECT_EQ(terminal.Dialogs()[0].Title, "Save Users Master File?");
    EXPECT_EQ(terminal.ReadData("USR"), before);
    EXPECT_EQ(terminal.ActivityLog().back(), "ChangeScreen(Void)");
}

TEST(TerminalScreensTest, RefusedExitGoesOnAndAnOpenDialogBlocksIt)
{
    TTerminalFixture terminal;
    // An open table makes the exit ask about closing, and the queued "Don't Close" refuses it.
    ASSERT_TRUE(terminal.Main().Tables().OpenTable(0, 0));
    terminal.Answer("Don't Close");
    terminal.Main().MDIExitProc();
    EXPECT_FALSE(terminal.Ended());
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    // After a refused exit the flow comes back to Main, as the last logged change shows.
    EXPECT_EQ(terminal.ActivityLog().back(), "ChangeScreen(Main)");

    // With a dialog open the close request does nothing; afterwards the exit works.
    terminal.Answer("Save");
    // Answers are used in order: "Save" for the prompt below, "Close All" for the exit that
    // follows it.
    terminal.Answer("Close All");
    bool triedWithDialogOpen = false;
    // With a delay of 0 this runs inside the prompt's modal loop, so the exit is tried while a
    // dialog is open.
    QTimer::singleShot(0, [&] {
        triedWithDialogOpen = QApplication::activeModalWidget() != nullptr;
        terminal.Main().MDIExitProc();
    });
    // PromptSave returns true for the "Save" answer and shows its title as "Save " plus the name
    // plus "?".
    EXPECT_TRUE(terminal.Main().PromptSave("Something"));
    EXPECT_TRUE(triedWithDialogOpen);
    EXPECT_FALSE(terminal.Ended());
    EXPECT_EQ(terminal.Dialogs().back().Title, "Save Something?");
    // With no dialog open the same call now ends the run, and "Close All" leaves no owned table.
    terminal.Main().MDIExitProc();
    EXPECT_TRUE(terminal.Ended());
    EXPECT_FALSE(terminal.Main().Tables().AnyOwned());
}

TEST(TerminalScreensTest, FadesRetuneTheSpeedAndWriteIt)
{
    TTerminalFixture terminal(TTerminalSetup().WithData("PER", PerBytes(6.0, TFadeChoice::VeryFast)));
    EXPECT_EQ(terminal.Main().FadeSpeed().Choice, TFadeChoice::VeryFast);
    // The main menu faded in at the start, so the speed moved from 6.0 already.
    const double before = terminal.Main().FadeSpeed().Speed;
    // The start-up fade already moved the speed; the tolerance is 0.1 plus a little for rounding,
    // which each fade here is held to.
    EXPECT_NEAR(before, 6.0, 0.1 + 1e-12);
    terminal.Main().Blend(TBlendDirection::Show, terminal.Main().FrameWindow());
    const double fadeMs = terminal.Main().Host().LastFadeMs();
    // The file written after the fade holds the in-memory speed, so each fade retunes the speed
    // and saves it.
    const TFadeSpeed saved = LoadFadeSpeed(DynCompat("PER"));
    EXPECT_DOUBLE_EQ(saved.Speed, terminal.Main().FadeSpeed().Speed);
    EXPECT_NEAR(saved.Speed, before, 0.1 + 1e-12);
    // The fade's length is printed if the speed did not move, to show how long the fade took.
    EXPECT_NE(saved.Speed, before) << "a fade of " << fadeMs << " ms";
    EXPECT_EQ(saved.Choice, TFadeChoice::VeryFast);
    EXPECT_TRUE(terminal.Main().FrameWindow()->isVisible());
    // A Show fade ends with the frame fully opaque.
    EXPECT_DOUBLE_EQ(terminal.Main().FrameWindow()->windowOpacity(), 1.0);
}

TEST(TerminalScreensTest, AFadeSpeedThatCannotBeSavedIsToldOnceAndTheScreensGoOn)
{
    TTerminalFixture terminal(TTerminalSetup().WithData("PER", PerBytes(6.0, TFadeChoice::VeryFast)));
    // Something in the file's place makes every save fail, as a full disk would.
    const std::string path = DynCompat("PER");
    // A directory in the file's place makes each write of PER fail while reads of the path still
    // name it.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    // Counts Warning alerts whose text names the path in quotes, so only the fade-speed save
    // failure is counted.
    const auto warnings = [&] {
        return std::count_if(terminal.Dialogs().begin(), terminal.Dialogs().end(), [&](const auto& dialog) {
            return dialog.Title == "Warning" && dialog.Text.find("\"" + path + "\"") != std::string::npos;
        });
    };
    terminal.Main().Blend(TBlendDirection::Show, terminal.Main().FrameWindow());
    EXPECT_TRUE(terminal.WaitUntil([&] { return warnings() >= 1; }));
    terminal.Main().Blend(TBlendDirection::Show, terminal.Main().FrameWindow());
    // A second failing save within 300 ms adds no alert: the failure is told once, and the screens
    // go on.
    EXPECT_FALSE(terminal.WaitUntil([&] { return warnings() > 1; }, 300));
    EXPECT_FALSE(terminal.Ended());
    EXPECT_TRUE(terminal.Main().FrameWindow()->isVisible());
}

TEST(TerminalScreensTest, ClientsKeepTheirFadeSpeedToThemselves)
{
    TTerminalFixture client(TTerminalSetup().WithArguments({"client"}).WithData("PER", PerBytes(6.0, TFadeChoice::Automatic)));
    ASSERT_EQ(client.Screen(), TScreenCode::Login);
    // A Hide fade on a client still retunes its speed in memory.
    client.Main().Blend(TBlendDirection::Hide, nullptr);
    EXPECT_FALSE(client.Main().isVisible());
    EXPECT_NE(client.Main().FadeSpeed().Speed, 6.0);
    // The client's file keeps 6.0, so its tuned speed is not written.
    EXPECT_EQ(LoadFadeSpeed(DynCompat("PER")).Speed, 6.0);
}

TEST(TerminalScreensTest, SoftErrorsAreShownOneAtATime)
{
    TTerminalFixture terminal;
    int showing = 0, most = 0;
    std::vector<std::string> shown;
    // The alert hook counts how many alerts are open at once; most keeps the highest count seen.
    SetSoftErrorAlert([&](const std::string& text) {
        most = std::max(most, ++showing);
        shown.push_back(text);
        // alertuser shows a modal Warning and returns only when it closes, so a second report
        // arriving meanwhile would raise showing to 2.
        alertuser(text, "Warning");
        --showing;
    });
    ReportSoftError("Printer one failed");
    ReportSoftError("Printer two failed");
    ASSERT_TRUE(terminal.WaitUntil([&] { return shown.size() == 2 && showing == 0; }));
    // A peak of 1 proves the two reports were shown one after the other.
    EXPECT_EQ(most, 1);
    ASSERT_EQ(terminal.Dialogs().size(), 2u);
    for (const auto& dialog : terminal.Dialogs())
        EXPECT_EQ(dialog.Title, "Warning");
}

TEST(TerminalScreensTest, FrameAnswersItsPingAndTheMainWindowEndsOn1027)
{
    TTerminalFixture terminal;
    TMessageEndpoint caller;
    std::vector<TWindowMessage> answers;
    // Each message that reaches the caller's endpoint is kept, so the reply and its text can be
    // checked.
    QObject::connect(&caller, &TMessageEndpoint::MessageReceived, [&](const TWindowMessage& message) { answers.push_back(message); });
    auto* frame = static_cast<Tpvsfrm*>(terminal.Main().FrameWindow());
    // The ping carries the caller's handle, which the frame uses as the address of its reply.
    ASSERT_TRUE(PostWindowMessage(frame->Handle(), {"1026", 0, caller.Handle()}));
    ASSERT_TRUE(terminal.WaitUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].Message, "1027");
    // Answering the ping does not end the run.
    EXPECT_FALSE(terminal.Ended());

    // The same message sent to the main window instead ends the run.
    ASSERT_TRUE(PostWindowMessage(terminal.Main().Handle(), {"1027", 0, "0"}));
    EXPECT_TRUE(terminal.WaitUntil([&] { return terminal.Ended(); }));
}

TEST(TerminalScreensTest, MainWindowAnswersItsPingOnceItTakesTouchesAgain)
{
    TTerminalFixture terminal;
    TMessageEndpoint caller;
    std::vector<TWindowMessage> answers;
    QObject::connect(&caller, &TMessageEndpoint::MessageReceived, [&](const TWindowMessage& message) { answers.push_back(message); });
    // A disabled main window holds its reply to the ping.
    terminal.Main().setEnabled(false);
    ASSERT_TRUE(PostWindowMessage(terminal.Main().Handle(), {"1026", 0, caller.Handle()}));
    // No reply comes within 300 ms while the window is disabled.
    EXPECT_FALSE(terminal.WaitUntil([&] { return !answers.empty(); }, 300));
    terminal.Main().setEnabled(true);
    ASSERT_TRUE(terminal.WaitUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].Message, "1026");
    // Enabling the window sends exactly one reply, and it repeats the ping's message.
    EXPECT_EQ(answers.size(), 1u);
}

TEST(TerminalScreensTest, BrowserOrderingInstanceHidesItsWindows)
{
    // A client started with "html" runs with timers scaled to one hundredth, so its hiding happens
    // quickly.
    TTerminalFixture terminal(TTerminalSetup().WithArguments({"client", "html"}).WithTimerScale(0.01));
    const auto anyVisible = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                return true;
        return false;
    };
    // Every top-level window ends hidden, the frame and main window included.
    EXPECT_TRUE(terminal.WaitUntil([&] { return !anyVisible(); }));
}

TEST(TerminalScreensTest, SecondaryWindowClosesThroughItsCancelArea)
{
    TTerminalFixture terminal;
    // The panel's owner is kept so that the return of the panel can be checked after the window is
    // freed.
    QWidget owner;
    auto* panel = new QWidget(&owner);
    panel->setObjectName("vdcpanel");
    panel->resize(300, 200);
    auto* cancel = new TClickArea("vdccancelarea", "Cancel", panel);
    int cancelled = 0;
    QObject::connect(cancel, &TClickArea::clicked, [&] { ++cancelled; });

    // The secondary window is built around the cancel area's panel, takes the given title and the
    // panel's size, and disables the frame until it is freed.
    terminal.Main().CreateSecWindow("Flour Re-Count", cancel);
    QWidget* window = panel->window();
    ASSERT_NE(window, &owner);
    EXPECT_EQ(window->windowTitle(), "Flour Re-Count");
    EXPECT_EQ(window->size(), QSize(300, 200));
    EXPECT_FALSE(terminal.Main().FrameWindow()->isEnabled());
    // Closing the window only clicks its cancel area once; the window stays shown until something
    // frees it.
    window->close();
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(window->isVisible());

    // Freeing puts the panel back under its owner and enables the frame again.
    terminal.Main().FreeSecWindow();
    EXPECT_EQ(panel->parentWidget(), &owner);
    EXPECT_TRUE(terminal.Main().FrameWindow()->isEnabled());
}

TEST(TerminalScreensTest, ClosingTheSecondaryWindowMayFreeItThroughItsCancelArea)
{
    TTerminalFixture terminal;
    QWidget owner;
    auto* panel = new QWidget(&owner);
    panel->resize(300, 200);
    auto* cancel = new TClickArea("vdccancelarea", "Cancel", panel);
    // As the screens do: their cancel area frees the window.
    QObject::connect(cancel, &TClickArea::clicked, [&] { terminal.Main().FreeSecWindow(); });
    terminal.Main().CreateSecWindow("Flour Re-Count", cancel);
    // QPointer becomes null once the window is deleted, so its later removal can be observed.
    QPointer<QWidget> window = panel->window();
    ASSERT_NE(window.data(), &owner);

    window->close();
    EXPECT_EQ(panel->parentWidget(), &owner);
    EXPECT_TRUE(terminal.Main().FrameWindow()->isEnabled());
    // Freeing removes the window from the dialog stack.
    EXPECT_TRUE(DialogWindows().IsEmpty());
    // The window outlives its own close event and goes afterwards.
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    // Deferred deletes are handled here, so the window, freed with deleteLater or the like, goes
    // only now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST(TerminalScreensTest, ADisplayChangePutsTheFrameBackInTheMiddle)
{
    TTerminalFixture terminal;
    QWidget* frame = terminal.Main().FrameWindow();
    // The frame's start-up position is taken as the centred one.
    const QPoint centred = frame->pos();
    frame->move(centred + QPoint(37, 21));
    QScreen* screen = QGuiApplication::primaryScreen();
    // Any change of the primary screen's geometry puts the frame back at the centre, even when the
    // size is the same.
    emit screen->geometryChanged(screen->geometry());
    EXPECT_EQ(frame->pos(), centred);
}

TEST(TerminalScreensTest, PanelOverTheOrderScreenShowsInTheBorderlessFrame)
{
    TTerminalFixture terminal;
    QWidget owner;
    auto* panel = new QWidget(&owner);
    panel->resize(200, 300);
    bool done = false;
    bool borderless = false;
    QPoint place;
    // The check runs 20 ms later, while ShowOverOrderScreen is still waiting, so it sees the frame
    // as it is during the showing.
    QTimer::singleShot(20, [&] {
        QWidget* frame = terminal.Main().FrameWindow();
        borderless = frame->isVisible() && (frame->windowFlags() & Qt::FramelessWindowHint);
        place = frame->geometry().topLeft();
        done = true;
    });
    // Shows the panel in the frame at the given rectangle, frameless, and waits until the
    // predicate is true.
    ShellWindows().ShowOverOrderScreen(panel, QRect(600, 100, 200, 300), [&] { return done; });
    EXPECT_TRUE(borderless);
    EXPECT_EQ(place, QPoint(600, 100));
    // Afterwards the frame is hidden, the panel is back with its owner and the screen has not
    // changed.
    EXPECT_FALSE(terminal.Main().FrameWindow()->isVisible());
    EXPECT_EQ(panel->parentWidget(), &owner);
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
}

// A screen that keeps the keys it is given.
class TKeyProbe : public TScreen {
public:
    // Takes the Reptra code, so the bmlab3area button of the default menu opens this probe.
    explicit TKeyProbe(std::vector<int>& keys) : TScreen(TScreenCode::Reptra), m_keys(keys) {}
    // Interchange puts the panel in the frame and sets the frame title.
    void Enter(TScreenCode) override { ShellWindows().Interchange(&panel, "Transaction History"); }
    bool KeyDown(int key, std::uint32_t) override
    {
        m_keys.push_back(key);
        // Returning true marks Delete as handled, so it never reaches the focused box, while other
        // keys do.
        return key == Qt::Key_Delete;
    }
    // The panel is owned by the probe; the line edit made on it below is deleted with it.
    QWidget panel;

private:
    std::vector<int>& m_keys;
};

TEST(TerminalScreensTest, KeysGoToTheCurrentScreenOnce)
{
    TTerminalFixture terminal;
    std::vector<int> keys;
    auto probe = std::make_unique<TKeyProbe>(keys);
    probe->panel.resize(400, 300);
    auto* box = new QLineEdit(&probe->panel);
    terminal.Flow().Register(std::move(probe));
    terminal.Press("bmlab3area");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Reptra);
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "Transaction History");
    box->setFocus();
    // Delete is recorded and then held back, so the box text stays empty.
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_A);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Delete, Qt::Key_A}));
    // A is recorded once and still typed, so handled and unhandled keys reach the screen only once
    // each.
    EXPECT_EQ(box->text(), "a");
}

TEST(TerminalScreensTest, TheMenuBackupStartsAtTheFirstMainMenuOfTheRunAndStopsWhenItIsLeft)
{
    const struct {
        std::vector<std::string> arguments;
        int starts;
    } cases[] = {{{}, 1}, {{"client"}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "standalone" : "client");
        int starts = 0;
        int stops = 0;
        // The hooks are set before the first screen, so the entry into Main at start-up is counted
        // too.
        TTerminalFixture terminal(TTerminalSetup().WithArguments(c.arguments).WithTimerScale(0.001).WithBeforeFirstScreen(
            [&](Tmfrm& main) {
                main.MainScreen().Hooks().StartMenuBackup = [&] { ++starts; };
                main.MainScreen().Hooks().StopMenuBackup = [&] { ++stops; };
            }));
        for (int visit = 0; visit < 2; ++visit) {
            // Each change waits out the lock first, because a change during the lock is refused.
            ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
            // A standalone run is already on Main at the first visit; a client starts at sign-in
            // and must change to Main.
            ASSERT_TRUE(terminal.Screen() == TScreenCode::Main || terminal.Main().ChangeScreen(TScreenCode::Main));
            // The start count stays the same on the second visit, so only the first main menu of
            // the run starts the backup.
            EXPECT_EQ(starts, c.starts);
            ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
            ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Config));
            // Each leaving of Main stops the backup, so the stops follow the visits.
            EXPECT_EQ(stops, visit + 1);
        }
    }
}

TEST(TerminalScreensTest, MakeASaleChecksTheSalesModuleThenGoesThroughTheMainMenuToSignIn)
{
    const std::string salesAndSetUp("\0\1\0\0\0\0\1", 7);
    const struct {
        const char* name;
        bool users;
        bool categories;
        TScreenCode screen;
        const char* alert;
    } cases[] = {
        {"ready", true, true, TScreenCode::Login, nullptr},
        {"no users", false, true, TScreenCode::View, "There are no users,\r\n please create one in the Users Master File."},
        {"no categories", true, false, TScreenCode::View,
         "There are no Sales Item Categories,\r\n please create one in the Sales Items Master File."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTerminalSetup setup = TTerminalSetup().WithModules(salesAndSetUp);
        // The users file is written only when the case needs users; otherwise the sales guard
        // fails first.
        if (c.users)
            setup.WithData("USR", UsersFile({{"Ann", 111}}));
        TTerminalFixture terminal(setup);
        if (c.categories)
            terminal.Main().Sales().AddMenu("Mains", TCategoryKind::Normal, 0);
        THistoryScreen& history = terminal.Main().HistoryScreen();
        // Opened on the sales history, the view screen shows the make-sale link.
        history.Open("DAT", kSalesHistoryCaption);
        ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::View));
        terminal.Press("vmakesalexpt");
        // A refused guard leaves the screen on View, with one alert that names the missing master
        // file.
        EXPECT_EQ(terminal.Screen(), c.screen);
        if (c.alert) {
            ASSERT_EQ(terminal.Dialogs().size(), 1u);
            EXPECT_EQ(terminal.Dialogs()[0].Title, "Cannot Load Sales Module");
            EXPECT_EQ(terminal.Dialogs()[0].Text, c.alert);
        } else {
            // On success the last two logged steps show the route through the main menu to
            // sign-in.
            const std::vector<std::string> log = terminal.ActivityLog();
            ASSERT_GE(log.size(), 2u);
            EXPECT_EQ(log[log.size() - 2], "ChangeScreen(Main)");
            EXPECT_EQ(log.back(), "ChangeScreen(Login)");
        }
    }

    // The purchase histories show no such link; a network server has none at all.
    {
        TTerminalFixture terminal(TTerminalSetup().WithModules(salesAndSetUp));
        // On the purchase history the link exists but stays hidden.
        terminal.Main().HistoryScreen().Open("PHF", kPurchaseHistoryCaption);
        ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::View));
        QWidget* link = terminal.Find("vmakesalexpt");
        ASSERT_NE(link, nullptr);
        EXPECT_FALSE(link->isVisible());
    }
    // A terminal with the default modules builds neither link.
    TTerminalFixture server;
    EXPECT_EQ(server.Find("vmakesalexpt"), nullptr);
    EXPECT_EQ(server.Find("vrelxpr"), nullptr);
}

TEST(TerminalScreensTest, F1OpensHelpWithTheActiveWindowsCaption)
{
    TTerminalFixture terminal;
    // A help viewer that writes down what it was given.
    const QString helpers = QString::fromStdString(terminal.ProgramDir()) + "subroutines/";
    QDir().mkpath(helpers);
    QFile viewer(helpers + "h_load");
    ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
    // The script writes its arguments one per line to a temporary file and then renames it, so
    // "asked" appears only once it is complete.
    viewer.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + helpers + "asked.tmp'\nmv '" + helpers + "asked.tmp' '" + helpers +
                  "asked'\n")
                     .toUtf8());
    viewer.close();
    // Owner execute permission lets the terminal run the script.
    viewer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QWidget* frame = terminal.Main().FrameWindow();
    QWidget* focus = QApplication::focusWidget();
    // F1 goes to the focused widget when it is inside the frame, otherwise to the frame itself.
    QTest::keyClick(focus && focus->window() == frame ? focus : frame, Qt::Key_F1);
    ASSERT_TRUE(terminal.WaitUntil([&] { return QFile::exists(helpers + "asked"); }));
    QFile asked(helpers + "asked");
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
    // The viewer gets one argument, the caption of the active window.
    EXPECT_EQ(asked.readAll(), "Main Menu\n");
}

} // namespace
} // namespace zentova
