// Answering the payment's prompts in a running terminal: steps that press the keys of a keypad
// prompt or touch a payment type, driven from a timer while the payment waits in its prompts.
#pragma once

#include "step_driver.h"
#include "terminal_fixture.h"

#include "common/ui/click_area.h"
#include "common/ui/touch_keypad.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_payment.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace zentova::testing {

using TStep = std::function<bool()>;

// The currency key, whatever the symbol on it.
inline const std::string kCurrencyKey = "currency";

// Answers the next prompt of the keypad that shows `picture` with the keys of these captions.
inline TStep Keypad(TKeypadPicture picture, std::vector<std::string> keys)
{
    return [picture, keys] {
        TTouchKeypadPanel* keypad = ActiveTouchKeypad();
        if (!keypad || keypad->State().Options().picture != picture ||
            keypad->State().Outcome() != TTouchOutcome::Pending)
            return false;
        for (const std::string& key : keys) {
            const bool pressed = key == kCurrencyKey ? keypad->Press(TKeypadKey::Currency) : keypad->PressCaption(key);
            EXPECT_TRUE(pressed) << KeypadPictureName(picture) << " key " << key;
        }
        return true;
    };
}

// Touches the payment type of this name on the "Payment Type" prompt.
inline TStep ChoosePaymentType(const TSalePayment& payment, std::string name)
{
    return [&payment, name] {
        TPaymentTypePrompt* prompt = payment.Panel().TypePrompt();
        if (!prompt->isVisible())
            return false;
        for (TClickArea* label : prompt->Labels())
            if (label->text().toStdString() == name) {
                label->Click();
                return true;
            }
        ADD_FAILURE() << "no payment type " << name;
        prompt->Labels().back()->Click();
        return true;
    };
}

// Clicks the button of this name on `panel` once the panel shows it enabled.
inline TStep ClickShown(QWidget* panel, const char* name)
{
    return [panel, name] {
        auto* button = panel->findChild<QPushButton*>(name);
        if (!panel->isVisible() || !button || !button->isVisible() || !button->isEnabled())
            return false;
        button->click();
        return true;
    };
}

// Runs `start` with the steps answering what it asks, until every step has run (or the payment
// ended before asking anything, as `endedUnasked` tells) and no payment is left running. A script that went astray (still running 15 s before `timeoutMs` is up) is
// unwound by cancelling whatever prompt is up, so that a failing test ends.
inline bool DrivePayment(const TTerminalFixture& terminal, const TSalePayment& payment, std::vector<TStep> steps,
                         const std::function<void()>& start, int timeoutMs = 20000,
                         const std::function<bool()>& endedUnasked = {})
{
    TStepDriver driver(std::move(steps));
    QElapsedTimer clock;
    clock.start();
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (clock.elapsed() < timeoutMs - 5000)
            return;
        if (TTouchKeypadPanel* keypad = ActiveTouchKeypad())
            keypad->Press(TKeypadKey::No);
        payment.Panel().TypePrompt()->hide();
    });
    watchdog.start(50);
    start();
    // A payment that ends before its first prompt (a file on its way that did not read) ends the
    // drive as well, once `endedUnasked` sees what it left: the steps were never asked.
    const auto stopped = [&] { return endedUnasked && driver.Passed() == 0 && endedUnasked(); };
    const bool finished =
        terminal.WaitUntil([&] { return (driver.Done() || stopped()) && !payment.Running(); }, timeoutMs);
    EXPECT_TRUE(driver.Done() || stopped()) << "stopped before step " << driver.Passed();
    return finished && driver.Done();
}

} // namespace zentova::testing
