// The users' screens through their real widgets: the users master file, the sign-in pad, the
// manager prompt, the restricted area and the security + performance screen.
#include "../store/scratch_folder.h"
#include "common/timer_scale.h"
#include "common/ui/alert_window.h"
#include "common/ui/touch_keypad.h"
#include "dialog_test_host.h"
#include "modal_script.h"
#include "store/data_store.h"
#include "store/ui/manager_access.h"
#include "store/ui/security_screen.h"
#include "store/ui/sign_in_panel.h"
#include "store/ui/users_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::ClickEnabled;
using testing::Find;
using testing::ModalScript;
using testing::ReadFileBytes;
using testing::RecordingDialogHost;
using testing::TScratchFolder;

// Types into the field dialog's fields in order and confirms.
ModalScript::Step Fill(std::vector<QString> values)
{
    // The step copies the values; value i goes into the box named by i + 1, e.g. the first value
    // into "frmfield1box".
    return [values](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        for (std::size_t i = 0; i < values.size(); ++i) {
            auto* box = Find<QLineEdit>(dialog, ("frmfield" + std::to_string(i + 1) + "box").c_str());
            ASSERT_NE(box, nullptr);
            // Clearing first replaces any text the dialog or an earlier attempt left in the box.
            box->clear();
            QTest::keyClicks(box, values[i]);
        }
        // Confirming makes the dialog check the form; a refusal opens an alert, which the next
        // step must handle.
        ClickEnabled(dialog, "frmconfirmbtn");
    };
}

// Expects the alert with this text and dismisses it.
ModalScript::Step Alert(const std::string& title, const std::string& start)
{
    return [title, start](QWidget* alert) {
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->windowTitle().toStdString(), title);
        auto* text = Find<QLabel>(alert, "alerttextlab");
        ASSERT_NE(text, nullptr);
        // rfind(start, 0) == 0 holds only when the text begins with start, so only the opening of
        // a long message is compared.
        EXPECT_EQ(text->text().toStdString().rfind(start, 0), 0u) << text->text().toStdString();
        // A click on the alert's text dismisses it.
        QTest::mouseClick(text, Qt::LeftButton);
    };
}

class UsersScreensTest : public ::testing::Test {
protected:
    UsersScreensTest()
    {
        // The store is made current for the TUsers and TSettings calls of the test and unset again
        // in the destructor.
        TDataStore::SetCurrent(&store);
        // host.main is the shown 800 x 600 window that the sign-in panel and widgets below are
        // parented to.
        host.main = std::make_unique<QWidget>();
        host.main->resize(800, 600);
        host.main->show();
    }
    ~UsersScreensTest() override { TDataStore::SetCurrent(nullptr); }

    // The users file, and the one manager "New User" with this password, loaded as at start-up.
    void Save(const std::vector<TUserRecord>& people, std::uint16_t managerPassword)
    {
        // Users are added as provisional users, each named and given a password, then saved.
        users.ClearUsers();
        for (const TUserRecord& person : people) {
            users.AddProvisionalUser();
            users.SetSelectedName(person.name);
            users.SetSelectedPassword(person.password);
        }
        users.SaveUsers();
        // Clearing and loading again gives the state a start-up would read from the file.
        users.ClearUsers();
        users.LoadUsers();
        // The manager file is written through a separate TUsers with only the first manager
        // password set, then loaded into users.
        TUsers managerFile;
        managerFile.SetFirstManagerPassword(managerPassword);
        managerFile.SaveMUsers();
        users.LoadMUsers();
    }

    std::vector<std::string> ListTexts(QWidget* panel) const
    {
        std::vector<std::string> texts;
        // The list is used without a null check, so the panel must contain "usrlistbox".
        auto* list = Find<QListWidget>(panel, "usrlistbox");
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->item(i)->text().toStdString());
        return texts;
    }

    // Members are built in declaration order, so folder exists before store takes its paths from
    // it.
    RecordingDialogHost host;
    TScratchFolder folder;
    TDataStore store{folder.Path() + "program/", folder.Path() + "tmp/"};
    TUsers users;
};

TEST_F(UsersScreensTest, UsersListHidesPasswordsAndDisablesEditingWithoutSelection)
{
    Save({{"Anna", 123}, {"Ben", 456}}, 0);
    TUsersPanel panel(users, host.frame.get());
    panel.Enter();
    // Passwords show as "###" in the list, whatever their digits.
    EXPECT_EQ(ListTexts(&panel), (std::vector<std::string>{"Anna (###)", "Ben (###)"}));
    auto* name = Find<QLineEdit>(&panel, "usrnamebox");
    auto* password = Find<QLineEdit>(&panel, "usrpassbox");
    // With no row selected the name and password boxes and the change-password and delete buttons
    // are disabled.
    for (QWidget* control : std::initializer_list<QWidget*>{name, password, Find<QPushButton>(&panel, "usrchpassbtn"),
                                                            Find<QPushButton>(&panel, "usrdelbtn")})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(name->text(), "");

    // Selecting row 1 selects Ben in users and fills the boxes.
    Find<QListWidget>(&panel, "usrlistbox")->setCurrentRow(1);
    EXPECT_EQ(users.SelectedUser(), 1);
    EXPECT_TRUE(name->isEnabled());
    EXPECT_EQ(name->text(), "Ben");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The password box masks the stored password.
    EXPECT_NE(password->displayText(), "456");
}

TEST_F(UsersScreensTest, AddChecksTheFormThenAppliesNameAndPasswordAsTyped)
{
    // The first name differs from "NEW USER 3" only in case, and the manager's password is 789, so
    // both duplicate checks are reached.
    Save({{"New User 3", 123}, {"new user 7", 456}}, 789);
    TUsersPanel panel(users, host.frame.get());
    panel.Enter();
    ModalScript script;
    // Each step handles the next modal widget in turn: 102 is refused for its 0 digit, 789 because
    // the manager has it, "NEW USER 3" because names compare without case, and only Carl with 999
    // is accepted.
    script
        .Then([](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "New User");
            EXPECT_EQ(Find<QLabel>(dialog, "frmfield1lab")->text(), "Name");
            EXPECT_EQ(Find<QLabel>(dialog, "frmfield2lab")->text(), "Password");
            EXPECT_EQ(Find<QPushButton>(dialog, "frmconfirmbtn")->text(), "Create");
            EXPECT_EQ(Find<QPushButton>(dialog, "frmcancelbtn")->text(), "Don't Create");
        })
        .Then(Fill({"Carl", "102"}))
        .Then(Alert("Form Error", "Error in field 'Password', digits in password must be between 1 and 9.\r\n"
                                  "If you want, you can use this randomly generated password: "))
        .Then(Fill({"Carl", "789"}))  // the manager's
        .Then(Alert("Form Error", "Error in field 'Password', this user password has been used before"))
        .Then(Fill({"NEW USER 3", "999"}))
        .Then(Alert("Form Error", "Error in field 'Name', this user name has been used before"))
        .Then(Fill({"Carl", "999"}));
    script.Start();
    // AddClicked returns after the accepted form, so the whole script must have run by then.
    panel.AddClicked();
    EXPECT_TRUE(script.Finished());
    ASSERT_EQ(users.Users().size(), 3u);
    // The new user is appended at index 2 and selected, both in users and in the list.
    EXPECT_EQ(users.Users()[2], (TUserRecord{"Carl", 999}));
    EXPECT_EQ(users.SelectedUser(), 2);
    EXPECT_TRUE(panel.Changed());
    EXPECT_EQ(ListTexts(&panel).back(), "Carl (###)");
    EXPECT_EQ(Find<QListWidget>(&panel, "usrlistbox")->currentRow(), 2);
    // Saved at once.
    TUsers reread;
    // A fresh TUsers reads the file: the add was saved at once, not on leaving.
    reread.LoadUsers();
    EXPECT_EQ(reread.Users(), users.Users());
}

TEST_F(UsersScreensTest, ChangePasswordStartsEmptyAndFollowsThePasswordRules)
{
    Save({{"Anna", 123}, {"Ben", 456}}, 0);
    TUsersPanel panel(users, host.frame.get());
    panel.Enter();
    // Row 0 is Anna, whose name appears in the dialog title.
    Find<QListWidget>(&panel, "usrlistbox")->setCurrentRow(0);
    ModalScript script;
    // 45 is too short, 456 is Ben's password, and 555 is accepted.
    script
        .Then([](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Change Anna's Password");
            EXPECT_EQ(Find<QLabel>(dialog, "frmfield1lab")->text(), "New Password");
            EXPECT_EQ(Find<QLineEdit>(dialog, "frmfield1box")->text(), "");
            EXPECT_EQ(Find<QPushButton>(dialog, "frmconfirmbtn")->text(), "Change");
            EXPECT_EQ(Find<QPushButton>(dialog, "frmcancelbtn")->text(), "Don't Change");
        })
        .Then(Fill({"45"}))
        .Then(Alert("Form Error", "Error in field 'Password', password must be three digits in length."))
        .Then(Fill({"456"}))
        .Then(Alert("Form Error", "Error in field 'Password', this user password has been used before"))
        .Then(Fill({"555"}));
    script.Start();
    panel.ChangePasswordClicked();
    EXPECT_TRUE(script.Finished());
    // Only Anna's record changes, to 555.
    EXPECT_EQ(users.Users()[0].password, 555);
    EXPECT_TRUE(panel.Changed());
}

TEST_F(UsersScreensTest, TypedNameAndPasswordAreStoredWhenTheBoxIsLeft)
{
    Save({{"Anna", 123}, {"Ben", 456}}, 789);
    TUsersPanel panel(users, host.frame.get());
    // The panel is shown and its window made active so setFocus really moves focus and leaving a
    // box takes effect.
    panel.show();
    host.frame->activateWindow();
    QApplication::processEvents();
    panel.Enter();
    Find<QListWidget>(&panel, "usrlistbox")->setCurrentRow(0);
    auto* name = Find<QLineEdit>(&panel, "usrnamebox");
    auto* password = Find<QLineEdit>(&panel, "usrpassbox");

    name->setFocus();
    // keyClicks appends to the existing text, giving "Annabelle".
    QTest::keyClicks(name, "belle");  // appended: "Annabelle"
    // Moving focus out of the name box stores the name, updates the list and writes the file.
    password->setFocus();
    EXPECT_EQ(users.Users()[0].name, "Annabelle");
    EXPECT_EQ(ListTexts(&panel)[0], "Annabelle (###)");
    TUsers reread;
    reread.LoadUsers();
    EXPECT_EQ(reread.Users()[0].name, "Annabelle");
    // A name stored on leaving the box is saved, yet Changed() stays false.
    EXPECT_FALSE(panel.Changed());

    // A password someone else has is refused with the rule's message, and the box shows the
    // stored one again.
    ModalScript script;
    script.Then(Alert("Form Error", "Error in field 'Password', this user password has been used before"));
    script.Start();
    // selectAll makes the typed 789, the manager's password, replace the stored 123.
    password->selectAll();
    QTest::keyClicks(password, "789");
    // Leaving the password box checks it, and the script handles the refusal's alert.
    name->setFocus();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(users.Users()[0].password, 123);
    // The refused password is not stored, and the box shows 123 again.
    EXPECT_EQ(password->text(), "123");
}

TEST_F(UsersScreensTest, DeleteMovesTheSelectionAndDontSaveRestoresTheFile)
{
    Save({{"Anna", 123}, {"Ben", 456}}, 0);
    // The users file's bytes before the delete, to compare after Restore.
    const std::string before = ReadFileBytes(DynCompat("USR"));
    TUsersPanel panel(users, host.frame.get());
    panel.Enter();
    Find<QListWidget>(&panel, "usrlistbox")->setCurrentRow(1);
    // Deleting the selected last row moves the selection to row 0, Anna.
    ClickEnabled(&panel, "usrdelbtn");
    EXPECT_EQ(ListTexts(&panel), (std::vector<std::string>{"Anna (###)"}));
    EXPECT_EQ(users.SelectedUser(), 0);
    EXPECT_EQ(Find<QLineEdit>(&panel, "usrnamebox")->text(), "Anna");
    EXPECT_TRUE(panel.Changed());
    // The delete writes the file at once.
    EXPECT_NE(ReadFileBytes(DynCompat("USR")), before);

    // Restore puts back the file as it was before the delete, byte for byte, together with the
    // list.
    panel.Leave(TLeaveChoice::Restore);
    EXPECT_EQ(ReadFileBytes(DynCompat("USR")), before);
    EXPECT_EQ(ListTexts(&panel), (std::vector<std::string>{"Anna (###)", "Ben (###)"}));
    EXPECT_FALSE(panel.Changed());

    // Leaving with the changes keeps them.
    panel.Enter();
    // A second visit starts with Changed() false; deleting Anna and keeping leaves only Ben in the
    // file.
    Find<QListWidget>(&panel, "usrlistbox")->setCurrentRow(0);
    ClickEnabled(&panel, "usrdelbtn");
    panel.Leave(TLeaveChoice::Keep);
    TUsers reread;
    reread.LoadUsers();
    EXPECT_EQ(reread.Users(), (TUserList{{"Ben", 456}}));
}

class SignInTest : public UsersScreensTest {
protected:
    SignInTest()
    {
        // Anna's password is 123 and Ben's 456; the manager has none.
        Save({{"Anna", 123}, {"Ben", 456}}, 0);
        // The panel is a child of host.main, which deletes it, so a raw pointer is kept.
        panel = new TSignInPanel(users, host.main.get());
        panel->show();
        // Each successful sign-in appends that user's index.
        panel->SetSignedInHandler([this](int user) { signedIn.push_back(user); });
    }
    // The timer scale is reset so a sped-up test leaves later tests at normal speed.
    ~SignInTest() override { SetTimerScale(1); }

    void Press(const char* digits)
    {
        // Each character becomes its digit, e.g. '4' - '0' = 4, and that key is clicked.
        for (const char* d = digits; *d; ++d)
            QTest::mouseClick(panel->DigitButton(*d - '0'), Qt::LeftButton);
    }
    QString Entry() const { return Find<QLineEdit>(panel, "logpassbox")->text(); }

    TSignInPanel* panel = nullptr;
    std::vector<int> signedIn;
};

TEST_F(SignInTest, NineKeysInThreeRowsUnderTheTitle)
{
    EXPECT_EQ(Find<QLabel>(panel, "logtitlelab")->text(), "PLEASE ENTER LOGIN");
    // The pad has no 0 key.
    EXPECT_EQ(Find<QPushButton>(panel, "log0btn"), nullptr);
    // Rows from top to bottom: 7 8 9, then 4 5 6, then 1 2 3.
    const int rows[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            QPushButton* key = panel->DigitButton(rows[r][c]);
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->text(), QString::number(rows[r][c]));
            EXPECT_EQ(key->accessibleName(), QString::number(rows[r][c]));
            // Within a row the keys share the first key's y and move right; each row lies below
            // the one above.
            if (c > 0) {
                EXPECT_EQ(key->y(), panel->DigitButton(rows[r][0])->y());
                EXPECT_GT(key->x(), panel->DigitButton(rows[r][c - 1])->x());
            }
            if (r > 0) {
                EXPECT_GT(key->y(), panel->DigitButton(rows[r - 1][c])->y());
            }
        }
    }
}

TEST_F(SignInTest, TwoDigitsThenTenIdleSecondsClearTheEntry)
{
    // Ten seconds pass in ten milliseconds.
    SetTimerScale(0.001);
    Press("45");
    // Each entered digit shows as "#".
    EXPECT_EQ(Entry(), "##");
    // Ten seconds, 10000 ms, scaled by 0.001 gives an interval of 10 ms.
    EXPECT_EQ(panel->IdleTimer().interval(), 10);
    // The entry must clear within 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Entry().isEmpty(); }, 2000));
    // The cleared entry starts over: these three digits are Anna's.
    Press("123");
    EXPECT_EQ(signedIn, std::vector<int>{0});
}

TEST_F(SignInTest, WrongOrTakenPasswordsShowASalesAlertAndClear)
{
    // 789 is no user's password, so the alert shows and the entry clears.
    Press("789");
    EXPECT_EQ(SalesAlertText(), "Invalid User Password");
    EXPECT_EQ(Entry(), "");
    EXPECT_TRUE(signedIn.empty());

    Press("456");
    EXPECT_EQ(signedIn, std::vector<int>{1});
    // A sign-in stops the idle timer and marks Ben as current and signed in.
    EXPECT_FALSE(panel->IdleTimer().isActive());
    EXPECT_EQ(users.CurrentUser(), 1);
    EXPECT_TRUE(users.Users()[1].signedIn);

    // After Reset the same password is refused because Ben is still signed in, and no second
    // sign-in is recorded.
    panel->Reset();
    Press("456");
    EXPECT_EQ(SalesAlertText(), "User Ben Already Logged In");
    EXPECT_EQ(Entry(), "");
    EXPECT_EQ(signedIn.size(), 1u);
}

class ManagerAccessTest : public UsersScreensTest {
protected:
    // Types on the keypad of the prompt and answers it.
    static ModalScript::Step Keypad(const char* digits, TKeypadKey answer)
    {
        return [digits, answer](QWidget*) {
            // The step ignores the widget it is given and works on the active keypad.
            TTouchKeypadPanel* keypad = ActiveTouchKeypad();
            ASSERT_NE(keypad, nullptr);
            EXPECT_EQ(keypad->findChild<QLabel*>("paytitlab")->text(), "Enter Password");
            for (const char* d = digits; *d; ++d)
                EXPECT_TRUE(keypad->Press(static_cast<TKeypadKey>(static_cast<int>(TKeypadKey::Digit0) + (*d - '0'))));
            // Yes confirms the number, No cancels it.
            EXPECT_TRUE(keypad->Press(answer));
        };
    }
};

TEST_F(ManagerAccessTest, OnlyManagerWithoutPasswordIsLetInWithoutAQuestion)
{
    // With manager password 0, GetManPass grants the manager's name at once and no keypad opens.
    Save({{"Anna", 123}}, 0);
    QWidget signIn(host.main.get());
    EXPECT_EQ(GetManPass(users, &signIn), std::optional<std::string>("New User"));
    EXPECT_EQ(ActiveTouchKeypad(), nullptr);

    TSettings settings;
    settings.Record().startupPasswordProtection = true;
    // Even with start-up protection on, a zero manager password lets the config screen open
    // without a modal dialog.
    EXPECT_TRUE(CanLeaveMainMenu(users, settings, TScreenCode::Config));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ManagerAccessTest, ManagerPromptMatchesTheNumberTyped)
{
    Save({{"Anna", 123}}, 4321);
    QWidget signIn(host.main.get());
    const struct {
        const char* digits;
        TKeypadKey answer;
        std::optional<std::string> granted;
        std::string alert;
    } cases[] = {
        {"4321", TKeypadKey::Yes, "New User", ""},
        {"123", TKeypadKey::Yes, std::nullopt, "Invalid Manager Password"},
        {"4321", TKeypadKey::No, std::nullopt, ""},  // cancelled: refused without a word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        host.main->hide();  // lets the previous sales alert go
        host.main->show();
        ModalScript script;
        script.Then(Keypad(c.digits, c.answer));
        script.Start();
        // The manager's name is granted only for the right number confirmed with Yes; a wrong
        // number also shows a sales alert, a cancel shows none.
        EXPECT_EQ(GetManPass(users, &signIn), c.granted);
        EXPECT_TRUE(script.Finished());
        // The sign-in widget is enabled again after each prompt.
        EXPECT_TRUE(signIn.isEnabled());
        if (!c.alert.empty()) {
            EXPECT_EQ(SalesAlertText(), c.alert);
        }
    }
}

TEST_F(ManagerAccessTest, RestrictedAreaAsksOncePerRun)
{
    // No users, manager password 4321, protection on.
    Save({}, 4321);
    TSettings settings;
    settings.Record().startupPasswordProtection = true;
    // Going to the login screen is allowed without asking.
    EXPECT_TRUE(CanLeaveMainMenu(users, settings, TScreenCode::Login));

    ModalScript cancel;
    cancel.Then([](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Restricted Area");
        EXPECT_EQ(Find<QLabel>(dialog, "frmfield1lab")->text(), "Manager Password");
        EXPECT_EQ(Find<QPushButton>(dialog, "frmconfirmbtn")->text(), "Proceed");
        EXPECT_EQ(Find<QPushButton>(dialog, "frmcancelbtn")->text(), "Cancel");
        // The typed password shows as "####"; Cancel then refuses the config screen.
        QTest::keyClicks(Find<QLineEdit>(dialog, "frmfield1box"), "4321");
        EXPECT_EQ(Find<QLineEdit>(dialog, "frmfield1box")->displayText(), "####");
        ClickEnabled(dialog, "frmcancelbtn");
    });
    cancel.Start();
    EXPECT_FALSE(CanLeaveMainMenu(users, settings, TScreenCode::Config));
    EXPECT_TRUE(cancel.Finished());

    ModalScript script;
    // An empty field and a wrong password are each refused with an alert before 4321 is accepted.
    script.Then(Fill({""}))
        .Then(Alert("Form Error", "Please enter a value for field 'manager password'."))
        .Then(Fill({"1234"}))
        .Then(Alert("Form Error", "Invalid Manager Password"))
        .Then(Fill({"4321"}));
    script.Start();
    EXPECT_TRUE(CanLeaveMainMenu(users, settings, TScreenCode::Config));
    EXPECT_TRUE(script.Finished());
    // Open for the rest of the run.
    EXPECT_TRUE(CanLeaveMainMenu(users, settings, TScreenCode::Config));
    // The repeated call opened no prompt: once granted, the config screen stays open for the run.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

class SecurityScreenTest : public UsersScreensTest {
protected:
    SecurityScreenTest()
    {
        // Start state: manager password 4321, shell option off, protection on.
        Save({}, 4321);
        settings.Record().shutdownWindowsShell = false;
        settings.Record().startupPasswordProtection = true;
        // The fade choice is reached through three callbacks: one reads fadeChoice, one sets it,
        // one counts a save in fadeSaves.
        panel = std::make_unique<TSecurityPanel>(
            users, settings,
            TFadeChoiceAccess{[this] { return fadeChoice; }, [this](int choice) { fadeChoice = choice; },
                              [this] { ++fadeSaves; }},
            host.frame.get());
        panel->show();
    }

    void ChangePassword(const std::vector<std::pair<QString, std::string>>& attempts)
    {
        ModalScript script;
        // The first step checks that the dialog opens with an empty box; each attempt is then
        // typed, followed by an alert step when a refusal text is given.
        script.Then([](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(Find<QLabel>(dialog, "frmfield1lab")->text(), "New Manager\r\nPassword");
            EXPECT_EQ(Find<QLineEdit>(dialog, "frmfield1box")->text(), "");
        });
        for (const auto& [typed, refusal] : attempts) {
            script.Then(Fill({typed}));
            if (!refusal.empty())
                script.Then(Alert("Form Error", refusal));
        }
        script.Start();
        // The click opens the dialog and returns only after the script's steps have run.
        ClickEnabled(panel.get(), "secmanpassbtn");
        EXPECT_TRUE(script.Finished());
    }

    // A click on the box's mark.
    static void Tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

    QCheckBox* Protection() const { return Find<QCheckBox>(panel.get(), "secprotectbox"); }

    TSettings settings;
    int fadeChoice = 0;
    int fadeSaves = 0;
    std::unique_ptr<TSecurityPanel> panel;
};

TEST_F(SecurityScreenTest, ManagerPasswordRulesAndTheProtectionOption)
{
    panel->Enter();
    EXPECT_TRUE(Protection()->isEnabled());
    // With a manager password set, the protection box is enabled and checked as in the settings.
    EXPECT_TRUE(Protection()->isChecked());

    // 0000 and 12345 are refused; the empty entry is accepted and sets the password to 0.
    ChangePassword({{"0000", "Field 'new manager password' cannot consist entirely of zeroes."},
                    {"12345", "Field 'new manager password' must have a maximum of 4 digits."},
                    {"", ""}});
    EXPECT_EQ(users.FirstManagerPassword(), 0);
    // Without a manager password the protection option cannot be changed.
    EXPECT_FALSE(Protection()->isEnabled());
    EXPECT_TRUE(panel->Changed());
    TUsers reread;
    reread.LoadMUsers();
    EXPECT_EQ(reread.FirstManagerPassword(), 0);

    // 0042 is read as the number 42, and the option is enabled again.
    ChangePassword({{"0042", ""}});
    EXPECT_EQ(users.FirstManagerPassword(), 42);
    EXPECT_TRUE(Protection()->isEnabled());
}

TEST_F(SecurityScreenTest, DontSavePutsTheFourValuesBackAndSavesEverything)
{
    panel->Enter();
    // Changing the fade box sets the choice at once through the setter.
    Find<QComboBox>(panel.get(), "secfadebox")->setCurrentIndex(2);
    EXPECT_EQ(fadeChoice, 2);
    Tick(Find<QCheckBox>(panel.get(), "secshellbox"));
    Tick(Protection());
    // Each tick is saved at once.
    TSettings reread;
    reread.LoadCfg();
    EXPECT_TRUE(reread.Record().shutdownWindowsShell);
    EXPECT_FALSE(reread.Record().startupPasswordProtection);
    // 77 is accepted, so fewer than 4 digits are allowed.
    ChangePassword({{"77", ""}});
    EXPECT_EQ(users.FirstManagerPassword(), 77);

    // Restore puts back the fade choice, the shell option, the protection and the manager
    // password, saves the fade choice once, and rewrites both files.
    panel->Leave(TLeaveChoice::Restore);
    EXPECT_EQ(fadeChoice, 0);
    EXPECT_EQ(users.FirstManagerPassword(), 4321);
    EXPECT_EQ(fadeSaves, 1);
    reread.LoadCfg();
    EXPECT_FALSE(reread.Record().shutdownWindowsShell);
    EXPECT_TRUE(reread.Record().startupPasswordProtection);
    TUsers managers;
    managers.LoadMUsers();
    EXPECT_EQ(managers.FirstManagerPassword(), 4321);
    // The widgets show the restored values too.
    EXPECT_EQ(Find<QComboBox>(panel.get(), "secfadebox")->currentIndex(), 0);
    EXPECT_TRUE(Protection()->isChecked());

    // Kept: what was chosen stays.
    panel->Enter();
    Tick(Find<QCheckBox>(panel.get(), "secshellbox"));
    // Keep saves the fade choice again, so fadeSaves reaches 2, and the ticked shell option stays
    // in the file.
    panel->Leave(TLeaveChoice::Keep);
    reread.LoadCfg();
    EXPECT_TRUE(reread.Record().shutdownWindowsShell);
    EXPECT_EQ(fadeSaves, 2);
}

} // namespace
} // namespace zentova
