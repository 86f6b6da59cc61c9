// The sale screen's menu buttons as real widgets: found by their captions, placed as the layout
// says, paged by the arrows, and coloured by touches.
#include "sales/ui/sale_menu_buttons.h"

#include <QEnterEvent>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zentova {
namespace {

class SaleMenuButtonsTest : public ::testing::Test {
protected:
    SaleMenuButtonsTest()
    {
        // The screen is 800 x 600, which the column and grid positions below are measured against;
        // the help button starts at kHelpTop so the tests can see it move when the arrows appear.
        screen->setGeometry(0, 0, 800, 600);
        discount = new QPushButton("Discount", screen.get());
        discount->setObjectName("Discount");
        help = new QPushButton("Help", screen.get());
        help->move(700, kHelpTop);
        // The categories are indexed C1 = 0, C2 = 1, Sauces = 2, C3 = 3 and so on, so the extras
        // category sits between C2 and C3. That is why Ketchup is added to index 2.
        for (int k = 1; k <= 10; ++k) {
            state.AddMenu("C" + std::to_string(k), TCategoryKind::Normal, 0);
            if (k == 2)
                state.AddMenu("Sauces", TCategoryKind::Extras, 0);
        }
        // There are eight plain items and then a ninth whose caption holds "&", at index 8 of
        // category 0.
        for (int j = 1; j <= 8; ++j)
            state.AddItem(0, {1.0, "Item " + std::to_string(j), {}, kNoExtras});
        state.AddItem(0, {7.5, "Fish & Chips", {}, kNoExtras});
        state.AddItem(2, {0.5, "Ketchup", {}, kNoExtras});
        // The buttons are built only after the menu is filled, and before the screen is shown.
        buttons = std::make_unique<TSaleMenuButtons>(screen.get(), state, discount, help);
        screen->show();
    }

    // A missing button records a failure naming it and returns null.
    QPushButton* Button(const char* name) const
    {
        auto* button = screen->findChild<QPushButton*>(name);
        EXPECT_NE(button, nullptr) << name;
        return button;
    }

    // The colour is read from the palette's current group, so a highlighted button counts only
    // while it is enabled.
    static bool IsBlue(const QPushButton* button) { return button->palette().color(QPalette::ButtonText) == Qt::blue; }

    static void Enter(QWidget* widget)
    {
        // The enter event is sent straight to the widget, as if the pointer had arrived, without
        // moving the real cursor.
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(widget, &event);
    }

    // Members are destroyed in reverse order, so buttons goes before state and screen, which it
    // was built over.
    std::unique_ptr<QWidget> screen = std::make_unique<QWidget>();
    QPushButton* discount = nullptr;
    QPushButton* help = nullptr;
    tsmen state;
    std::unique_ptr<TSaleMenuButtons> buttons;
};

TEST_F(SaleMenuButtonsTest, PlacesTheColumnAndTheGridAsTheLayoutSays)
{
    buttons->ArrangeButtons(TArrangeMode::Full);

    EXPECT_EQ(Button("C1")->geometry(), QRect(16, 16, 75, 50));
    EXPECT_EQ(Button("C1")->accessibleName(), "C1");
    // Each slot in the column is 66 apart (a 50-high button plus a 16 gap): 16, 82, 148.
    EXPECT_EQ(Button("C2")->geometry(), QRect(16, 82, 75, 50));
    EXPECT_EQ(Button("C3")->geometry(), QRect(16, 148, 75, 50)) << "the extras category between takes no place";
    EXPECT_TRUE(Button("Sauces")->isHidden());
    // C1 to C7 fill the column, so C8 and the discount button are parked and the arrows show.
    EXPECT_EQ(Button("C8")->y(), kParkedTop);
    EXPECT_EQ(discount->y(), kParkedTop);
    EXPECT_TRUE(buttons->UpArrow()->isVisible());
    EXPECT_TRUE(buttons->DownArrow()->isVisible());
    EXPECT_EQ(help->y(), kHelpTopWithArrows);

    QWidget* panel = buttons->ItemPanel(0);
    EXPECT_EQ(panel->geometry(), QRect(105, 0, 487, 600));
    EXPECT_TRUE(panel->isHidden());
    QPushButton* ninth = Button("Fish & Chips");
    EXPECT_EQ(ninth->parentWidget(), panel);
    EXPECT_EQ(ninth->geometry(), QRect(132, 22, 88, 50));
    EXPECT_EQ(ninth->accessibleName(), "Fish & Chips");
    // The shown text is the wrapped caption with "&" kept as a character.
    QString shown = QString::fromLatin1(buttons->Layout().Items()[0][8].caption.c_str());
    shown.replace("&", "&&").replace("\r\n", "\n");
    EXPECT_EQ(ninth->text(), shown);

    buttons->DeArrangeButtons();
    EXPECT_EQ(ninth->text(), "Fish && Chips");
    EXPECT_EQ(ninth->geometry(), QRect(132, 22, 88, 50));
}

TEST_F(SaleMenuButtonsTest, TheArrowsPageTheColumn)
{
    buttons->ArrangeButtons(TArrangeMode::Full);
    QPushButton* down = buttons->DownArrow();
    const QPoint rest = down->pos();
    // While pressed, the arrow sits one pixel right and down, and it returns on release.
    QTest::mousePress(down, Qt::LeftButton);
    EXPECT_EQ(down->pos(), rest + QPoint(1, 1));
    QTest::mouseRelease(down, Qt::LeftButton);
    EXPECT_EQ(down->pos(), rest);

    // One page down puts C8 in the first slot. C10 is third at 148, and the discount button takes
    // the next slot, 148 + 66 = 214.
    EXPECT_EQ(Button("C8")->y(), 16);
    EXPECT_EQ(Button("C10")->y(), 148);
    EXPECT_EQ(discount->y(), 214);
    EXPECT_EQ(Button("C1")->y(), kParkedTop);
    EXPECT_TRUE(down->isVisible());

    QTest::mouseClick(buttons->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(Button("C1")->y(), 16);
    EXPECT_EQ(Button("C8")->y(), kParkedTop);
}

TEST_F(SaleMenuButtonsTest, TouchesMakeCategoriesCurrentAndHighlightItems)
{
    buttons->ArrangeButtons(TArrangeMode::Full);
    QSignalSpy clicked(buttons.get(), &TSaleMenuButtons::itemClicked);
    QSignalSpy changed(buttons.get(), &TSaleMenuButtons::categoryChanged);
    // The current category is cleared first, so that 0 is newly chosen. Neither call counts in the
    // categoryChanged spy, which sees only the touch on C2.
    buttons->ChangeMenu(kNoIndex);
    buttons->ChangeMenu(0);
    EXPECT_TRUE(buttons->ItemPanel(0)->isVisible());
    EXPECT_TRUE(IsBlue(Button("C1")));

    Enter(Button("Item 3"));
    // Item 3 is index 2 and Item 5 is index 4. The highlight moves, so only one item stays blue.
    EXPECT_EQ(state.Category(0).highlightedItem, 2);
    EXPECT_TRUE(IsBlue(Button("Item 3")));
    QTest::mouseClick(Button("Item 5"), Qt::LeftButton);
    EXPECT_EQ(state.Category(0).highlightedItem, 4);
    EXPECT_TRUE(IsBlue(Button("Item 5")));
    EXPECT_FALSE(IsBlue(Button("Item 3")));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), 0);
    EXPECT_EQ(clicked[0][1].toInt(), 4);

    // Arriving over another category's button makes it current.
    Enter(Button("C2"));
    EXPECT_EQ(state.currentCategory, 1);
    EXPECT_TRUE(buttons->ItemPanel(0)->isHidden());
    EXPECT_TRUE(buttons->ItemPanel(1)->isVisible());
    EXPECT_FALSE(IsBlue(Button("C1")));
    EXPECT_TRUE(IsBlue(Button("C2")));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 1);

    // An extras category opened by the sale screen shows its items.
    buttons->ChangeMenu(state.FindExtraList(ExtrasChoiceText("Sauces")));
    EXPECT_TRUE(buttons->ItemPanel(2)->isVisible());
    EXPECT_TRUE(Button("Ketchup")->isVisible());
}

// A disabled button looks disabled whether or not it was highlighted.
TEST_F(SaleMenuButtonsTest, DisabledButtonsKeepTheDisabledTextColour)
{
    buttons->ArrangeButtons(TArrangeMode::Full);
    buttons->ChangeMenu(0);
    Enter(Button("Item 3"));
    const QColor disabledText = QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
    // Without this check the test could pass even if the blue highlight leaked into the disabled
    // look.
    ASSERT_NE(disabledText, QColor(Qt::blue));
    for (const char* name : {"C1", "Item 3", "Item 4"}) {
        QPushButton* button = Button(name);
        button->setEnabled(false);
        EXPECT_EQ(button->palette().color(QPalette::Disabled, QPalette::ButtonText), disabledText) << name;
        button->setEnabled(true);
    }
    EXPECT_TRUE(IsBlue(Button("Item 3")));
}

TEST_F(SaleMenuButtonsTest, FollowsAMenuThatChanged)
{
    buttons->ArrangeButtons(TArrangeMode::Full);
    state.UnloadMenus();
    state.AddMenu("Drinks", TCategoryKind::Normal, 0);
    state.AddItem(0, {2.0, "Cola", {}, kNoExtras});
    buttons->ArrangeButtons(TArrangeMode::Full);
    // This flushes pending deleteLater calls, so the old buttons are really gone before findChild
    // looks for them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(Button("Drinks")->geometry(), QRect(16, 16, 75, 50));
    // Cola takes the grid's first slot, and with a single category the discount button follows at
    // 82, with no arrows and the help button back at kHelpTop.
    EXPECT_EQ(Button("Cola")->geometry(), QRect(22, 22, 88, 50));
    EXPECT_EQ(screen->findChild<QPushButton*>("C2"), nullptr);
    EXPECT_EQ(screen->findChild<QPushButton*>("Item 1"), nullptr);
    EXPECT_FALSE(buttons->UpArrow()->isVisible());
    EXPECT_EQ(discount->y(), 82);
    EXPECT_EQ(help->y(), kHelpTop);
}

} // namespace
} // namespace zentova
