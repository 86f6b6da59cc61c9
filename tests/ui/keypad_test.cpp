/*
 * Tests the touch keypad that TouchGet shows modally. Each test queues a ModalScript step that
 * runs while the keypad waits. The step presses keys by object name, by caption or from the
 * keyboard, then confirms or cancels. After TouchGet returns, the test checks the outcome, number
 * and mode, and that the blocked widget is enabled again. KeypadTest gives every test a shown
 * 800x600 main window, with the sales panel as its child, and sets the currency symbol to "R". The
 * last test asks from a worker thread and waits with ModalWaitUntil.
 */
#include "common/implicit_sync.h"
#include "common/thread_x.h"
#include "common/ui/touch_keypad.h"
#include "dialog_test_host.h"
#include "modal_script.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::ModalScript;
using testing::RecordingDialogHost;

// Presses a keypad button by object name with a real mouse click. A failed ASSERT returns only
// from this helper, so a missing or hidden button records a failure and no click happens.
void Click(const char* name)
{
    TTouchKeypadPanel* keypad = ActiveTouchKeypad();
    ASSERT_NE(keypad, nullptr);
    auto* button = keypad->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isVisible()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Reads the entry box's displayed text, so a masked entry shows its mask rather than its digits.
// Nothing is checked for null, so call it only while a keypad is active.
QString Entry()
{
    return ActiveTouchKeypad()->findChild<QLineEdit*>("payentrybox")->displayText();
}

class KeypadTest : public ::testing::Test {
protected:
    KeypadTest()
    {
        host.main = std::make_unique<QWidget>();
        host.main->resize(800, 600);
        salesPanel = new QWidget(host.main.get());
        host.main->show();
        // Set before any keypad is built; the discount tests expect "R" on the currency key and at
        // the start of the entry.
        TTouchKeypadPanel::SetCurrencySymbol("R");
    }

    RecordingDialogHost host;
    // Owned by the main window through Qt parenting. It is passed to TouchGet as the widget that
    // stays disabled while the keypad is up.
    QWidget* salesPanel = nullptr;
};

TEST_F(KeypadTest, GratuityTypedOnTheKeysOverTheMainWindow)
{
    ModalScript script;
    // The step runs once the keypad's modal wait has begun, so its checks see the keypad while
    // TouchGet has not yet returned.
    script.Then([&](QWidget*) {
        TTouchKeypadPanel* keypad = ActiveTouchKeypad();
        ASSERT_NE(keypad, nullptr);
        EXPECT_EQ(keypad->parentWidget(), host.main.get());
        EXPECT_TRUE(keypad->isVisible());
        EXPECT_FALSE(salesPanel->isEnabled());
        EXPECT_EQ(keypad->findChild<QLabel*>("paytitlab")->text(), "Gratuity");
        EXPECT_EQ(keypad->findChild<QLabel*>("paypicturelab")->accessibleName(), "Gratuity");
        for (const char* name : {"paypercentbtn", "paycurrencybtn"})
            EXPECT_FALSE(keypad->findChild<QPushButton*>(name)->isVisible()) << name;
        EXPECT_EQ(keypad->findChild<QPushButton*>("paydelbtn")->accessibleName(), "<");
        // The delete key removes the 9, so "129" becomes "12", and ".5" then gives "12.5".
        for (const char* key : {"pay1btn", "pay2btn", "pay9btn", "paydelbtn", "paydotbtn", "pay5btn"})
            Click(key);
        EXPECT_EQ(Entry(), "12.5");
        Click("payyesbtn");
    });
    script.Start();
    // Blocks until payyesbtn ends the keypad's wait; the script has already run by the time this
    // returns.
    const TTouchGetResult result = TouchGet("Gratuity", salesPanel, TTouchKeypadOptions::Gratuity());
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(result.outcome, TTouchOutcome::Ok);
    EXPECT_DOUBLE_EQ(result.number, 12.5);
    EXPECT_TRUE(salesPanel->isEnabled());
    EXPECT_EQ(ActiveTouchKeypad(), nullptr);
    EXPECT_TRUE(host.main->findChildren<TTouchKeypadPanel*>().isEmpty());  // its own keypad is gone
}

// A keypad asked for on behalf of the whole sales window (the discount's manager prompt) is a
// window of its own centred on the sales window, not on the display; no two of its keys overlap
// and every key lies inside it.
TEST_F(KeypadTest, OwnKeypadWindowIsCentredOnItsWindowAndItsKeysDoNotOverlap)
{
    // A small window placed away from the display's origin, so centring on it differs from
    // centring on the screen.
    host.main->setGeometry(40, 60, 420, 500);
    ModalScript script;
    script.Then([&](QWidget*) {
        TTouchKeypadPanel* keypad = ActiveTouchKeypad();
        ASSERT_NE(keypad, nullptr);
        EXPECT_TRUE(keypad->isWindow());
        const QPoint offset = keypad->frameGeometry().center() - host.main->frameGeometry().center();
        // Within the few pixels of a window frame, which is not known before the window shows.
        EXPECT_LE(offset.manhattanLength(), 8) << offset.x() << "," << offset.y();
        std::vector<QPushButton*> keys;
        for (QPushButton* key : keypad->findChildren<QPushButton*>())
            if (key->isVisible())
                keys.push_back(key);
        ASSERT_FALSE(keys.empty());
        // Each key is checked to lie inside the keypad. It is compared only with the keys after
        // it, so every pair is tested once. The keys' geometry is in the keypad's own coordinates,
        // which is why rect() is used rather than geometry().
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_TRUE(keypad->rect().contains(keys[i]->geometry())) << keys[i]->objectName().toStdString();
            for (std::size_t j = i + 1; j < keys.size(); ++j)
                EXPECT_FALSE(keys[i]->geometry().intersects(keys[j]->geometry()))
                    << keys[i]->objectName().toStdString() << " overlaps " << keys[j]->objectName().toStdString();
        }
        // Cancels the prompt; this test checks only the layout, not the result.
        Click("paynobtn");
    });
    script.Start();
    TouchGet("Discount Amount", host.main.get(), TTouchKeypadOptions::DiscountAmount());
    EXPECT_TRUE(script.Finished());
}

TEST_F(KeypadTest, DiscountSwitchesBetweenCurrencyAndPercent)
{
    ModalScript script;
    script.Then([&](QWidget*) {
        TTouchKeypadPanel* keypad = ActiveTouchKeypad();
        ASSERT_NE(keypad, nullptr);
        auto* currency = keypad->findChild<QPushButton*>("paycurrencybtn");
        auto* percent = keypad->findChild<QPushButton*>("paypercentbtn");
        EXPECT_EQ(currency->text(), "R");
        EXPECT_EQ(currency->accessibleName(), "R");
        // A discount opens in currency mode: the entry starts with the symbol, and the active mode
        // key's style sheet carries blue.
        EXPECT_EQ(Entry(), "R");
        EXPECT_TRUE(currency->styleSheet().contains("blue"));
        Click("paypercentbtn");
        EXPECT_EQ(Entry(), "%");
        EXPECT_TRUE(percent->styleSheet().contains("blue"));
        EXPECT_FALSE(currency->styleSheet().contains("blue"));
        // The handheld pages press keys by caption.
        EXPECT_TRUE(keypad->PressCaption("1"));
        EXPECT_TRUE(keypad->PressCaption("0"));
        // A caption that no key shows returns false and types nothing, so the entry reads "%10".
        EXPECT_FALSE(keypad->PressCaption("x"));
        EXPECT_EQ(Entry(), "%10");
        EXPECT_TRUE(keypad->PressCaption("Y"));
    });
    script.Start();
    // No widget is given to block; the keypad still runs and returns the percent mode with the
    // number.
    const TTouchGetResult result = TouchGet("Discount Amount", nullptr, TTouchKeypadOptions::DiscountAmount());
    EXPECT_EQ(result.outcome, TTouchOutcome::Ok);
    EXPECT_EQ(result.mode, TKeypadMode::Percent);
    EXPECT_DOUBLE_EQ(result.number, 10);
}

TEST_F(KeypadTest, PasswordFromTheKeyboardIsMaskedAndCancelGivesZero)
{
    // The test builds this keypad itself and passes it to TouchGet, so the same panel serves both
    // rounds of the loop and must be hidden after each one.
    TTouchKeypadPanel signInKeypad(host.main.get());  // a keypad of the screen's own
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "confirm");
        ModalScript script;
        script.Then([&](QWidget*) {
            ASSERT_EQ(ActiveTouchKeypad(), &signInKeypad);
            // Password options hide the dot key, and PressCaption refuses a key that is not shown.
            EXPECT_FALSE(signInKeypad.findChild<QPushButton*>("paydotbtn")->isVisible());
            EXPECT_FALSE(signInKeypad.PressCaption("."));
            auto* entry = signInKeypad.findChild<QLineEdit*>("payentrybox");
            QTest::keyClicks(entry, "9586");
            EXPECT_EQ(entry->displayText(), "####");
            // Escape cancels and Return confirms; on cancel the number is 0 rather than the typed
            // 9586.
            QTest::keyClick(entry, cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        script.Start();
        const TTouchGetResult result =
            TouchGet(&signInKeypad, "Enter Password", salesPanel, TTouchKeypadOptions::ManagerPassword());
        EXPECT_EQ(result.outcome, cancel ? TTouchOutcome::Cancel : TTouchOutcome::Ok);
        EXPECT_DOUBLE_EQ(result.number, cancel ? 0 : 9586);
        EXPECT_FALSE(signInKeypad.isVisible());
    }
}

TEST_F(KeypadTest, AMinusFromTheKeyboardIsNotTyped)
{
    // Each case pairs the options with the text shown after typing "-5". The minus is dropped, so
    // gratuity shows "5" and the discount keeps its "R" prefix, giving "R5".
    const struct {
        const char* title;
        TTouchKeypadOptions options;
        QString shown;
    } cases[] = {
        {"Gratuity", TTouchKeypadOptions::Gratuity(), "5"},
        {"Discount Amount", TTouchKeypadOptions::DiscountAmount(), "R5"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        ModalScript script;
        script.Then([&](QWidget*) {
            auto* entry = ActiveTouchKeypad()->findChild<QLineEdit*>("payentrybox");
            QTest::keyClicks(entry, "-5");
            EXPECT_EQ(entry->displayText(), test.shown);
            QTest::keyClick(entry, Qt::Key_Return);
        });
        script.Start();
        const TTouchGetResult result = TouchGet(test.title, salesPanel, test.options);
        EXPECT_EQ(result.outcome, TTouchOutcome::Ok);
        EXPECT_DOUBLE_EQ(result.number, 5);
    }
}

// A worker, like the payment run, asks on the keypad and blocks until the answer.
class AskingWorker : public TThreadX {
public:
    // Written by the worker thread in ExecuteX. The test reads it only after Finished() turns
    // true.
    TTouchGetResult result;

protected:
    // An empty title and no blocked widget; the call blocks the worker until the keypad on the UI
    // thread is answered.
    void ExecuteX() override { result = TouchGet("", nullptr, TTouchKeypadOptions::AmountTendered()); }
};

TEST_F(KeypadTest, WorkerThreadWaitsForTheAnswer)
{
    ModalScript script;
    script.Then([&](QWidget*) {
        ASSERT_NE(ActiveTouchKeypad(), nullptr);
        EXPECT_EQ(ActiveTouchKeypad()->State().Options().picture, TKeypadPicture::AmountTendered);
        for (const char* key : {"pay2btn", "pay0btn", "payyesbtn"})
            Click(key);
    });
    script.Start();
    AskingWorker worker;
    worker.Resume();
    // The main thread keeps serving events while it waits; the script's step needs this to press
    // the keys of the keypad the worker asked for.
    ModalWaitUntil([&worker] { return worker.Finished(); });
    EXPECT_EQ(worker.result.outcome, TTouchOutcome::Ok);
    EXPECT_DOUBLE_EQ(worker.result.number, 20);
}

} // namespace
} // namespace zentova
