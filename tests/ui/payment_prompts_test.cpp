// The "Payment Type" panel: its labels stacked under the template in list order with "Don't Pay"
// last, and the touched label as the answer.
#include "common/ui/click_area.h"
#include "common/ui/touch_keypad.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentova {
namespace {

TEST(PaymentTypePromptTest, TouchedLabelAnswersAndDontPayDeclines)
{
    struct TCase {
        std::size_t touched;
        std::optional<std::size_t> expected;
    };
    for (const TCase c : {TCase{1, 1}, TCase{2, std::nullopt}}) {
        TPaymentTypePrompt prompt;
        const QRect area = prompt.TemplateLabel()->geometry();
        const int gap = prompt.height() - area.bottom() - 1;
        std::vector<std::string> captions;
        std::vector<int> tops;
        QTimer::singleShot(0, &prompt, [&] {
            for (TClickArea* label : prompt.Labels()) {
                captions.push_back(label->text().toStdString());
                tops.push_back(label->y());
            }
            prompt.Labels().at(c.touched)->Click();
        });
        EXPECT_EQ(prompt.Choose({"Cash", "Card"}), c.expected);
        EXPECT_EQ(captions, (std::vector<std::string>{"Cash", "Card", "Don't Pay"}));
        const int step = area.height() + gap;
        EXPECT_EQ(tops, (std::vector<int>{area.top(), area.top() + step, area.top() + 2 * step}));
        EXPECT_EQ(prompt.height(), area.top() + 2 * step + area.height() + gap);
        EXPECT_FALSE(prompt.isVisible());
    }
}

// Over the payment panel the prompt is opaque, titled, and the keypad beneath it takes neither
// touches nor keys until it has answered.
TEST(PaymentTypePromptTest, CoversTheKeypadWhileItAsks)
{
    QWidget window;
    window.resize(800, 600);
    TPaymentPanel panel(&window);
    panel.Start();
    window.show();
    TTouchKeypadPanel* keypad = panel.Keypad();
    auto* entry = keypad->findChild<QLineEdit*>("payentrybox");
    ASSERT_NE(entry, nullptr);

    bool keypadEnabled = true;
    bool coverHidesKeypad = false;
    QString title;
    QString typed;
    QTimer::singleShot(0, &panel, [&] {
        keypadEnabled = keypad->isEnabled();
        auto* cover = panel.findChild<QWidget*>("paytypecover");
        coverHidesKeypad = cover && cover->isVisible() && cover->autoFillBackground() &&
                           cover->geometry().contains(keypad->geometry());
        if (auto* caption = panel.findChild<QLabel*>("paytypetitlab"))
            title = caption->text();
        QTest::keyClick(entry, Qt::Key_7, Qt::NoModifier);
        QTest::keyClick(&panel, Qt::Key_7, Qt::NoModifier);
        typed = entry->text();
        panel.TypePrompt()->Labels().at(0)->Click();
    });
    EXPECT_EQ(panel.TypePrompt()->Choose({"Cash", "Card"}), std::optional<std::size_t>(0));
    EXPECT_FALSE(keypadEnabled);
    EXPECT_TRUE(coverHidesKeypad);
    EXPECT_EQ(title, "Payment Type");
    EXPECT_EQ(typed, "");
    EXPECT_TRUE(panel.TypePrompt()->autoFillBackground() ||
                panel.TypePrompt()->testAttribute(Qt::WA_StyledBackground));
    // Once answered the keypad is live again and the cover is gone.
    EXPECT_TRUE(keypad->isEnabled());
    EXPECT_EQ(panel.findChild<QWidget*>("paytypecover"), nullptr);
    QTest::keyClick(entry, Qt::Key_7, Qt::NoModifier);
    EXPECT_EQ(entry->text(), "7");
}

} // namespace
} // namespace zentova
