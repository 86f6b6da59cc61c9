// The users' screens in the running terminal: a waiter signing in on the sign-in screen, the
// manager prompt and the restricted area guarding the back office, and the users and security
// master files with their "Don't Save" and exit rules.
#include "sales_road.h"
#include "terminal_fixture.h"

#include "common/ui/alert_window.h"
#include "common/ui/touch_keypad.h"
#include "shell/screen_flow.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/main_window.h"
#include "store/settings.h"
#include "store/users.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::TTerminalFixture;
using testing::TTerminalSetup;
using testing::UsersFile;

// Types on the keypad of the next prompt as soon as it is up, then answers it.
void AnswerKeypadSoon(std::string digits, TKeypadKey answer)
{
    // The checks right after each press expect the prompt already answered, so this timer is armed
    // before the press that opens it and fires every 5 ms until a keypad is found.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, digits, answer] {
        // With no keypad up yet, this tick does nothing and the timer tries again on the next one.
        TTouchKeypadPanel* keypad = ActiveTouchKeypad();
        if (!keypad)
            return;
        for (char digit : digits)
            keypad->Press(static_cast<TKeypadKey>(static_cast<int>(TKeypadKey::Digit0) + (digit - '0')));
        keypad->Press(answer);
        // Each call answers one prompt only. The timer is stopped and deleted later rather than at
        // once because its own slot is still running.
        poll->deleteLater();
        poll->stop();
    });
    poll->start(5);
}

TEST(UsersTerminalTest, WaiterSignsInOnTheSignInScreen)
{
    // The "client" argument makes this a client terminal. The timer scale shrinks every terminal
    // timer a thousandfold, so timed clears happen within the test.
    TTerminalFixture terminal(TTerminalSetup()
                                  .WithArguments({"client"})
                                  .WithData("USR", UsersFile({{"Anna", 123}, {"Ben", 456}}))
                                  .WithTimerScale(0.001));
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    // A client terminal offers its exit button instead of "Admin".
    EXPECT_FALSE(terminal.Find<QPushButton>("logadminbtn")->isVisible());
    EXPECT_TRUE(terminal.Find<QPushButton>("logexitbtn")->isVisible());
    auto* entry = terminal.Find<QLineEdit>("logpassbox");

    // 789 matches neither Anna's 123 nor Ben's 456.
    for (const char* key : {"log7btn", "log8btn", "log9btn"})
        terminal.Press(key);
    EXPECT_EQ(SalesAlertText(), "Invalid User Password");
    // A rejected password also empties the entry, so the next attempt starts fresh.
    EXPECT_EQ(entry->text(), "");

    // Two digits and then ten idle seconds (ten milliseconds here) clear the entry.
    terminal.Press("log4btn");
    terminal.Press("log5btn");
    // Each typed digit shows as one '#', never as the digit itself.
    EXPECT_EQ(entry->text(), "##");
    EXPECT_TRUE(terminal.WaitUntil([&] { return entry->text().isEmpty(); }));

    for (const char* key : {"log4btn", "log5btn", "log6btn"})
        terminal.Press(key);
    EXPECT_EQ(terminal.Screen(), TScreenCode::Table);
    // Ben is the second entry in USR, so a zero-based index of 1 means Ben signed in.
    EXPECT_EQ(terminal.Main().Users().CurrentUser(), 1);
    EXPECT_TRUE(terminal.Main().Users().Users()[1].signedIn);
}

TEST(UsersTerminalTest, BackOfficeOpensThroughTheManagerPrompt)
{
    // With no "client" argument the "Admin" button is shown. MSR holds the managers, here one with
    // password 4321.
    TTerminalFixture terminal(TTerminalSetup()
                                  .WithData("USR", UsersFile({{"Anna", 123}}))
                                  .WithData("MSR", UsersFile({{"Owner", 4321}}))
                                  .WithTimerScale(0.001));
    terminal.Main().Settings().Change([](TSettingsRecord& record) { record.startupPasswordProtection = true; });
    // Going to Login directly must succeed without raising the restricted-area question, even with
    // protection on.
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Login));  // free of the restricted area
    EXPECT_TRUE(terminal.Dialogs().empty());

    // A wrong code confirmed with Yes is refused with an alert, and the screen stays on Login.
    AnswerKeypadSoon("99", TKeypadKey::Yes);
    terminal.Press("logadminbtn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Login);
    EXPECT_EQ(SalesAlertText(), "Invalid Manager Password");

    AnswerKeypadSoon("4321", TKeypadKey::No);  // cancelled: refused without a word
    terminal.Press("logadminbtn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Login);

    AnswerKeypadSoon("4321", TKeypadKey::Yes);
    terminal.Press("logadminbtn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    // Reached through the manager prompt, the main menu stays open for the run.
    ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
    terminal.Press("bmlab6area");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    EXPECT_TRUE(terminal.Dialogs().empty());
}

TEST(UsersTerminalTest, RestrictedAreaIsAskedUnlessTheOnlyManagerHasNoPassword)
{
    {
        TTerminalFixture terminal(TTerminalSetup().WithData("MSR", UsersFile({{"Owner", 4321}})));
        terminal.Main().Settings().Change([](TSettingsRecord& record) { record.startupPasswordProtection = true; });
        // Queues "Cancel" as the answer to the next dialog, which is the restricted-area question
        // raised by the press below.
        terminal.Answer("Cancel");
        terminal.Press("bmlab6area");
        EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
        // Exactly one dialog is raised, so cancelling ends the attempt without a second prompt.
        ASSERT_EQ(terminal.Dialogs().size(), 1u);
        EXPECT_EQ(terminal.Dialogs()[0].Title, "Restricted Area");
    }
    {
        // No MSR: the one manager "New User" has no password; the option is moot.
        TTerminalFixture terminal(TTerminalSetup().WithData("USR", UsersFile({{"Anna", 123}})).WithTimerScale(0.001));
        terminal.Main().Settings().Change([](TSettingsRecord& record) { record.startupPasswordProtection = true; });
        terminal.Press("bmlab6area");
        EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
        // Back to Main and then Login by direct changes, so the admin press below starts from the
        // sign-in screen.
        ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Main));
        ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Login));
        terminal.Press("logadminbtn");
        // With no password to check, the admin button opens the main menu with no prompt and no
        // dialog.
        EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
        EXPECT_TRUE(terminal.Dialogs().empty());
    }
}

TEST(UsersTerminalTest, UsersMasterFileDontSaveAndTheExitQuestion)
{
    const std::string users = UsersFile({{"Anna", 123}, {"Ben", 456}});
    TTerminalFixture terminal(TTerminalSetup().WithData("USR", users));
    terminal.Press("bmlab6area");
    terminal.Press("cnfusrxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::User);
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "Users Master File");
    auto* list = terminal.Find<QListWidget>("usrlistbox");
    ASSERT_EQ(list->count(), 2);
    // Ben's three-digit password is listed masked as three '#'.
    EXPECT_EQ(list->item(1)->text(), "Ben (###)");

    list->setCurrentRow(1);
    terminal.Press("usrdelbtn");
    // Deleting writes USR at once, as the next check reads, and marks the users screen as changed
    // in the flow.
    EXPECT_TRUE(terminal.Flow().Changed(TScreenCode::User));
    EXPECT_EQ(terminal.ReadData("USR"), UsersFile({{"Anna", 123}}));
    // "Don't Save" puts back both the file on disk and the users held in memory, and returns to
    // the configuration screen.
    terminal.Press("usrdontsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    EXPECT_EQ(terminal.ReadData("USR"), users);
    EXPECT_EQ(terminal.Main().Users().Users().size(), 2u);

    terminal.Press("cnfusrxpt");
    list->setCurrentRow(0);
    terminal.Press("usrdelbtn");
    // Queued for the save question that exiting raises while the users screen holds an unsaved
    // deletion.
    terminal.Answer("Don't Save");
    terminal.Main().MDIExitProc();
    // Exit goes ahead after the question, and answering "Don't Save" leaves USR as it was before
    // the deletion.
    EXPECT_TRUE(terminal.Ended());
    ASSERT_EQ(terminal.Dialogs().size(), 1u);
    EXPECT_EQ(terminal.Dialogs()[0].Title, "Save Users Master File?");
    EXPECT_EQ(terminal.ReadData("USR"), users);
}

TEST(UsersTerminalTest, SecurityScreenDontSavePutsTheOptionsBack)
{
    TTerminalFixture terminal(TTerminalSetup().WithData("MSR", UsersFile({{"Owner", 4321}})));
    terminal.Press("bmlab6area");
    terminal.Press("cnfsecxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sec);
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "Security + Performance Master File");
    auto* protection = terminal.Find<QCheckBox>("secprotectbox");
    // The box must be enabled for the press below to toggle it.
    ASSERT_TRUE(protection->isEnabled());
    terminal.Press("secprotectbox");
    terminal.Press("secshellbox");
    // A toggled option takes effect in the settings record right away, before any save.
    EXPECT_TRUE(terminal.Main().Settings().Record().startupPasswordProtection);
    EXPECT_TRUE(terminal.Flow().Changed(TScreenCode::Sec));

    terminal.Press("secdontsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    // "Don't Save" returns both options to their values from before the presses, and MSR on disk
    // is left alone.
    EXPECT_FALSE(terminal.Main().Settings().Record().startupPasswordProtection);
    EXPECT_FALSE(terminal.Main().Settings().Record().shutdownWindowsShell);
    EXPECT_EQ(terminal.ReadData("MSR"), UsersFile({{"Owner", 4321}}));
}

} // namespace
} // namespace zentova
