// The "Payment Type" panel: its labels stacked under the template in list order with "Don't Pay"
// last, and the touched label as the answer.
#include "common/ui/click_area.h"
#include "sales/ui/payment_prompts.h"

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

} // namespace
} // namespace zentova
