/*
 * Exercises the field-entry dialog (tinputform), the alert window (alertuser) and the sales-menu
 * alert (SMenAlert) against a RecordingDialogHost that each fixture constructs. Each test queues
 * steps in a ModalScript and starts it, then makes the blocking call. Each step receives the
 * dialog window shown at that point and acts on it. Afterwards the test checks the returned value
 * and the rewritten field list. It also checks that the current screen, the frame's enabled state
 * and the dialog stack are restored. The host's recorded help captions and sales-menu calls show
 * what the dialogs asked of the program around them.
 */
#include "common/field_events.h"
#include "common/ui/alert_window.h"
#include "common/ui/dialog_stack.h"
#include "common/ui/field_dialog.h"
#include "dialog_test_host.h"
#include "modal_script.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWhatsThis>

#include <gtest/gtest.h>

#include <cctype>

namespace zentova {
namespace {

using testing::Find;
using testing::ModalScript;
using testing::RecordingDialogHost;

// Any screen but kIFormScreen works, so the test can see the dialog switch the current screen and
// switch it back.
constexpr int kConfigScreen = 3;

// After a confirmed dialog these are the entered values with any "=default" part gone, e.g.
// "Price=3.50" becomes "3.50".
std::vector<std::string> Texts(const TFieldList& list)
{
    std::vector<std::string> texts;
    for (const auto& entry : list)
        texts.push_back(entry.text);
    return texts;
}

// ASSERT_NE in a void helper returns only from this helper, so a missing button records a failure
// and skips the click while the calling step carries on.
void Click(QWidget* window, const char* name)
{
    QPushButton* button = Find<QPushButton>(window, name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

class FieldDialogTest : public ::testing::Test {
protected:
    RecordingDialogHost host;
};

TEST_F(FieldDialogTest, QuestionWithoutFieldsReturnsTheListOrNothing)
{
    // The screen, list and script are rebuilt on every pass, so the second button starts from the
    // same state as the first.
    for (const char* button : {"frmconfirmbtn", "frmcancelbtn"}) {
        SCOPED_TRACE(button);
        host.SetCurrentScreen(kConfigScreen);
        // Neither entry has "=", so there are no input fields and the two entries become the
        // confirm and cancel captions.
        TFieldList list = {{"Save", {}}, {"Don't Save", {}}};
        ModalScript script;
        script.Then([&](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Save Users Master File?");
            EXPECT_EQ(DialogWindows().Active(), dialog);
            EXPECT_EQ(host.CurrentScreen(), kIFormScreen);
            EXPECT_FALSE(host.frame->isEnabled());
            EXPECT_EQ(Find<QPushButton>(dialog, "frmconfirmbtn")->text(), "Save");
            EXPECT_EQ(Find<QPushButton>(dialog, "frmcancelbtn")->text(), "Don't Save");
            EXPECT_EQ(dialog->findChildren<QLineEdit*>().size(), 0);
            Click(dialog, button);
        });
        script.Start();
        const bool confirmed = tinputform("Save Users Master File?", NoTFC, list);
        EXPECT_TRUE(script.Finished());
        const bool wantConfirm = std::string(button) == "frmconfirmbtn";
        EXPECT_EQ(confirmed, wantConfirm);
        // Confirming leaves the list as it was; cancelling empties it.
        const std::vector<std::string> expected =
            wantConfirm ? std::vector<std::string>{"Save", "Don't Save"} : std::vector<std::string>{};
        EXPECT_EQ(Texts(list), expected);
        EXPECT_EQ(host.CurrentScreen(), kConfigScreen);
        EXPECT_TRUE(host.frame->isEnabled());
        EXPECT_TRUE(DialogWindows().IsEmpty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(FieldDialogTest, EveryWayOfCancellingEmptiesTheList)
{
    // Each way must count as a cancel, and none may run the check.
    const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> ways = {
        {"cancel button", [](QWidget* dialog) { Click(dialog, "frmcancelbtn"); }},
        {"window close", [](QWidget* dialog) { dialog->close(); }},
        {"Escape", [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
    };
    for (const auto& [name, cancel] : ways) {
        SCOPED_TRACE(name);
        TFieldList list = {{"Name=Bob", {}}, {"OK", {}}, {"Cancel", {}}};
        int checks = 0;
        ModalScript script;
        script.Then([&](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            cancel(dialog);
        });
        script.Start();
        // The comma expression counts the call and returns -1, so checks staying 0 shows that
        // cancelling never validates.
        EXPECT_FALSE(tinputform("Edit", [&](const TFieldList&) { return ++checks, -1; }, list));
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(checks, 0);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(FieldDialogTest, CheckKeepsTheDialogOpenOnTheFieldItNames)
{
    TFieldList list = {{"Name", {}}, {"Price=3.50", {}}, {"Add", {}}, {"Don't Add", {}}};
    std::vector<std::vector<std::string>> checked;
    // The first call shows an alert and returns 1, which keeps the dialog open on the second
    // field, "frmfield2box". The second call returns -1, which lets the confirm close it. So
    // checked ends with two identical snapshots.
    const auto check = [&](const TFieldList& values) {
        checked.push_back(Texts(values));
        if (checked.size() == 1) {
            alertuser("Please enter a value for field 'Price'.", "Form Error");
            return 1;
        }
        return -1;
    };
    QWidget* fieldDialog = nullptr;
    ModalScript script;
    script
        .Then([&](QWidget* dialog) {
            fieldDialog = dialog;
            QLineEdit* name = Find<QLineEdit>(dialog, "frmfield1box");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(QApplication::focusWidget(), name);  // the first field starts focused
            QTest::keyClicks(name, "Tea");
            // Return acts as confirm, so the check first sees "Tea" in the first field.
            QTest::keyClick(name, Qt::Key_Return);  // Enter confirms
        })
        .Then([&](QWidget* alert) {
            // The check's alert sits over the dialog and disables it.
            ASSERT_NE(alert, nullptr);
            EXPECT_NE(alert, fieldDialog);
            EXPECT_EQ(alert->windowTitle(), "Form Error");
            EXPECT_FALSE(fieldDialog->isEnabled());
            // Clicking the alert's text dismisses it and hands control back to the field dialog.
            QTest::mouseClick(Find<QLabel>(alert, "alerttextlab"), Qt::LeftButton);
        })
        .Then([&](QWidget* dialog) {
            ASSERT_EQ(dialog, fieldDialog);
            EXPECT_TRUE(dialog->isEnabled());
            EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(dialog, "frmfield2box"));
            Click(dialog, "frmconfirmbtn");
        });
    script.Start();
    EXPECT_TRUE(tinputform("New Item", check, list));
    EXPECT_TRUE(script.Finished());
    // The typed "Tea" replaces the empty "Name" field, "Price=3.50" yields its untouched default,
    // and the button captions come back unchanged.
    const std::vector<std::string> values = {"Tea", "3.50", "Add", "Don't Add"};
    EXPECT_EQ(checked, (std::vector<std::vector<std::string>>{values, values}));
    EXPECT_EQ(Texts(list), values);
}

TEST_F(FieldDialogTest, MaskedFieldStartsEmptyAndShowsHashes)
{
    // The "###" default marks the field as masked: it starts empty, hides what is typed, and takes
    // its accessible name from the text before "=".
    TFieldList list = {{"Manager Password=###", {}}, {"OK", {}}, {"Cancel", {}}};
    ModalScript script;
    script.Then([&](QWidget* dialog) {
        QLineEdit* password = Find<QLineEdit>(dialog, "frmfield1box");
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->text(), "");
        EXPECT_EQ(password->accessibleName(), "Manager Password");
        QTest::keyClicks(password, "9586");
        EXPECT_EQ(password->displayText(), "####");
        Click(dialog, "frmconfirmbtn");
    });
    script.Start();
    EXPECT_TRUE(tinputform("Manager", NoTFC, list));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"9586", "OK", "Cancel"}));
}

TEST_F(FieldDialogTest, EventMemoAndChoiceFields)
{
    // The returned id is what EventField refers to; it is unregistered once the dialog has closed.
    const int upper = FieldEvents().Register([](std::string& text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    // The memo's CRLF is shown as LF. The choice field starts at index 1. Its callback rewrites
    // values[2] (Contact) whenever values[3] (Supplier) holds "2".
    TFieldList list = {EventField("Code", upper),
                       MemoField("Address", "1 Main Rd\r\nTown"),
                       PlainField("Contact"),
                       ChoiceField("Supplier", {"Acme", "Bolt", "Crane"}, 1,
                                   [](TFieldList& values) {
                                       // Choosing a supplier fills in its contact.
                                       values[2].text = values[3].text == "2" ? "Mr Crane" : "";
                                   }),
                       {"Save", {}},
                       {"Cancel", {}}};
    ModalScript script;
    script.Then([&](QWidget* dialog) {
        QTest::keyClicks(Find<QLineEdit>(dialog, "frmfield1box"), "ab1");
        EXPECT_EQ(Find<QLineEdit>(dialog, "frmfield1box")->text(), "AB1");
        auto* memo = Find<QPlainTextEdit>(dialog, "frmfield2box");
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->toPlainText(), "1 Main Rd\nTown");
        memo->appendPlainText("Zone 4");
        auto* supplier = Find<QComboBox>(dialog, "frmfield4box");
        ASSERT_NE(supplier, nullptr);
        EXPECT_EQ(supplier->count(), 3);  // the hidden entries are not choices
        EXPECT_EQ(supplier->currentIndex(), 1);
        // Choosing index 2 ("Crane") runs the callback at once, so the contact box updates while
        // the dialog is still open.
        supplier->setCurrentIndex(2);
        EXPECT_EQ(Find<QLineEdit>(dialog, "frmfield3box")->text(), "Mr Crane");
        EXPECT_EQ(Find<QLabel>(dialog, "frmfield1lab")->text(), "Code");  // no "@" shown
        EXPECT_EQ(Find<QLabel>(dialog, "frmfield4nox")->accessibleName(), "4");
        Click(dialog, "frmconfirmbtn");
    });
    script.Start();
    EXPECT_TRUE(tinputform("Supplier", NoTFC, list));
    FieldEvents().Unregister(upper);
    // The memo text comes back with CRLF line ends, including the appended line, and the supplier
    // value is the chosen index as text.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"AB1", "1 Main Rd\r\nTown\r\nZone 4", "Mr Crane", "2", "Save",
                                                      "Cancel"}));
    // Every returned entry has its attachment cleared to monostate.
    for (const auto& entry : list)
        EXPECT_TRUE(std::holds_alternative<std::monostate>(entry.attached));
}

TEST_F(FieldDialogTest, UnknownFieldEventFailsBeforeAnythingOpens)
{
    host.SetCurrentScreen(kConfigScreen);
    // 987654 was never registered, so tinputform throws before any window opens and the screen,
    // frame and dialog stack stay as they were.
    TFieldList list = {{"Code@", 987654}, {"OK", {}}, {"Cancel", {}}};
    try {
        tinputform("Code", NoTFC, list);
        ADD_FAILURE() << "no error";
    } catch (const EFieldEventError& error) {
        EXPECT_STREQ(error.what(), "Invalid getformevent id");
    }
    EXPECT_EQ(host.CurrentScreen(), kConfigScreen);
    EXPECT_TRUE(host.frame->isEnabled());
    EXPECT_TRUE(DialogWindows().IsEmpty());
}

TEST_F(FieldDialogTest, F1AndTheCaptionHelpButtonAskForHelpWithTheDialogCaption)
{
    TFieldList list = {{"Number Of Tables=4", {}}, {"Change", {}}, {"Don't Change", {}}};
    ModalScript script;
    script
        .Then([&](QWidget* dialog) {
            // F1 in a field and the What's This mode each make one StartHelp call with the dialog
            // caption. The second step checks that the mode was left again, giving two identical
            // captions.
            QTest::keyClick(Find<QLineEdit>(dialog, "frmfield1box"), Qt::Key_F1);
            QWhatsThis::enterWhatsThisMode();  // what the caption's help button does
        })
        .Then([&](QWidget* dialog) {
            EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
            Click(dialog, "frmcancelbtn");
        });
    script.Start();
    tinputform("Change Number Of Tables", NoTFC, list);
    EXPECT_EQ(host.helpCaptions, std::vector<std::string>(2, "Change Number Of Tables"));
}

class AlertTest : public ::testing::Test {
protected:
    RecordingDialogHost host;
};

TEST_F(AlertTest, EachAlertWaitsForItsOwnDismissal)
{
    // While an alert shows, both the main window and the frame are disabled.
    host.main = std::make_unique<QWidget>();
    host.main->show();
    const std::vector<std::pair<std::string, std::function<void(QWidget*)>>> alerts = {
        {"click", [](QWidget* alert) { QTest::mouseClick(Find<QLabel>(alert, "alerttextlab"), Qt::LeftButton); }},
        {"Enter", [](QWidget* alert) { QTest::keyClick(alert, Qt::Key_Return); }},
        {"close", [](QWidget* alert) { alert->close(); }},
    };
    QWidget* shown = nullptr;
    for (const auto& [way, dismiss] : alerts) {
        SCOPED_TRACE(way);
        ModalScript script;
        script
            .Then([&](QWidget* alert) {
                ASSERT_NE(alert, nullptr);
                shown = alert;
                // The alert has a fixed 350 by 118 size whatever its text.
                EXPECT_EQ(alert->size(), QSize(350, 118));
                EXPECT_EQ(alert->windowTitle(), "User Information");
                EXPECT_EQ(Find<QLabel>(alert, "alerttextlab")->text(), QString::fromStdString("Dismiss by " + way));
                EXPECT_EQ(alert->cursor().shape(), Qt::PointingHandCursor);
                EXPECT_FALSE(host.main->isEnabled());
                EXPECT_FALSE(host.frame->isEnabled());
                // F1 asks for help without dismissing the alert. One F1 per way of dismissal gives
                // three captions in total.
                QTest::keyClick(alert, Qt::Key_F1);
            })
            .Then([&](QWidget* alert) {
                // Still waiting for its own dismissal.
                ASSERT_EQ(alert, shown);
                EXPECT_EQ(Find<QLabel>(alert, "alerttextlab")->text(), QString::fromStdString("Dismiss by " + way));
                dismiss(alert);
            });
        script.Start();
        alertuser("Dismiss by " + way, "User Information");
        EXPECT_TRUE(script.Finished());
        EXPECT_TRUE(host.main->isEnabled());
        EXPECT_TRUE(host.frame->isEnabled());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_EQ(host.helpCaptions, std::vector<std::string>(3, "User Information"));
}

// An alert is centred on the terminal window it belongs to, not on the display.
TEST_F(AlertTest, CentredOnTheWindowInUse)
{
    host.frame->hide();
    host.main = std::make_unique<QWidget>();
    host.main->setGeometry(40, 60, 400, 300);
    host.main->show();
    // The far-off start value fails the test if the step never runs.
    QPoint offset(1000, 1000);
    ModalScript script;
    script.Then([&](QWidget* alert) {
        ASSERT_NE(alert, nullptr);
        // With the frame hidden and the main window shown, the alert centres on the main window;
        // the centres are compared on frame geometry.
        offset = alert->frameGeometry().center() - host.main->frameGeometry().center();
        alert->close();
    });
    script.Start();
    alertuser("Centred", "User Information");
    EXPECT_TRUE(script.Finished());
    // Within the few pixels of a window frame, which is not known before the window shows.
    EXPECT_LE(offset.manhattanLength(), 8) << offset.x() << "," << offset.y();
}

TEST_F(AlertTest, BrowserOrderingInstanceRaisesInsteadOfShowing)
{
    // For a browser-ordering instance alertuser throws EClientAlertError with the text under a
    // fixed prefix and opens no modal window.
    host.browserOrdering = true;
    try {
        alertuser("No users", "Form Error");
        ADD_FAILURE() << "no error";
    } catch (const EClientAlertError& error) {
        EXPECT_STREQ(error.what(), "Zentova Network Client Error: User alert: No users");
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AlertTest, SalesAlertCoversTheOrderForTwoSecondsOnce)
{
    host.main = std::make_unique<QWidget>();
    host.main->resize(800, 600);
    host.main->show();
    QElapsedTimer clock;
    clock.start();
    // The panel label is placed centred on the main window, and the sales menu is disabled once.
    SMenAlert("Only one discount per bill is allowed.");
    auto* panel = host.main->findChild<QLabel*>("smenalertlab");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->font().pixelSize(), 19);
    EXPECT_EQ(panel->geometry().center(), host.main->rect().center());
    EXPECT_EQ(SalesAlertText(), "Only one discount per bill is allowed.");
    EXPECT_EQ(host.salesMenuCalls, std::vector<bool>{false});

    QTest::qWait(1000);
    // A second alert while one shows only swaps the text: there is no second disable call and no
    // new two-second timer.
    SMenAlert("Invalid Manager Password");  // replaces the text, restarts nothing
    EXPECT_EQ(panel->text(), "Invalid Manager Password");
    EXPECT_EQ(host.salesMenuCalls, std::vector<bool>{false});
    // Polls for up to 5 s. The panel must hide before 2900 ms, then re-enable the sales menu and
    // clear SalesAlertText.
    while (panel->isVisible() && clock.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_LT(clock.elapsed(), 2900);  // a restarted timer would run until 3000 ms
    EXPECT_EQ(host.salesMenuCalls, (std::vector<bool>{false, true}));
    EXPECT_EQ(SalesAlertText(), "");
}

} // namespace
} // namespace zentova
