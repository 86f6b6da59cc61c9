// The sale screens on a display of any size: the scale that fills it, and a sale rung up and paid
// by touching the screens where they are drawn. The test process's screen is 1280 x 1024 unless
// ZENTOVA_TEST_SCREEN gives another size (CTest also runs these at 1920 x 1080 and 1024 x 768).
#include "payment_steps.h"
#include "recording_printer.h"
#include "sample_shop_road.h"

#include "common/ui/click_area.h"
#include "common/ui/dialog_host.h"
#include "common/ui/touch_keypad.h"
#include "sales/sales_state.h"
#include "sales/transaction_file.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_payment.h"
#include "shell/display_scale.h"
#include "shell/screen_flow.h"
#include "shell/ui/main_window.h"
#include "shell/ui/sales_display.h"
#include "shell/ui/shell_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace zentova {
namespace {

using testing::DrivePayment;
using testing::SampleShopSetup;
using testing::TRecordingPrinter;
using testing::TStep;
using testing::TTerminalFixture;

TEST(DisplayScaleTest, TheSaleScreensFillTheDisplayAtOneScaleThatKeepsTheirShape)
{
    struct TCase {
        QSize display;
        double scale;
    };
    // A display smaller than the screens (or none known) shows them as they are; a portrait
    // display is filled across.
    const TCase cases[] = {
        {{800, 600}, 1.0},  {{1024, 768}, 1.28},  {{1366, 768}, 1.28}, {{1280, 1024}, 1.6},
        {{1920, 1080}, 1.8}, {{2560, 1440}, 2.4}, {{640, 480}, 1.0},   {{1080, 1920}, 1.35}, {{0, 0}, 1.0},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(std::to_string(test.display.width()) + "x" + std::to_string(test.display.height()));
        EXPECT_DOUBLE_EQ(SalesDisplayScale(test.display), test.scale);
    }
    // Centred, the spare width (or height) split evenly.
    EXPECT_EQ(ScaledPlace(QRect(0, 0, 1920, 1080), {800, 600}, 1.8), QRect(240, 0, 1440, 1080));
    EXPECT_EQ(ScaledPlace(QRect(0, 0, 1920, 1080), {739, 409}, 1.8), QRect(294, 171, 1331, 737));
    EXPECT_EQ(ScaledPlace(QRect(0, 0, 1024, 768), {800, 600}, 1.28), QRect(0, 0, 1024, 768));
    // 9 mm on a 15.6" 1920 x 1080 screen is 50 pixels there: 27.8 of the sale screens' units.
    EXPECT_NEAR(FingerSizeInUnits({1920, 1080}, 1.8) * 1.8, 50.0, 0.1);
}

QRect Display() { return QGuiApplication::primaryScreen()->geometry(); }

// Presses `control` where the display shows it: the point is worked out from the scale and the
// centring, not asked of the display, and the press goes to whatever window is drawn there.
void TouchDrawn(TTerminalFixture& terminal, QWidget* control)
{
    ASSERT_TRUE(control);
    ASSERT_TRUE(control->isVisible()) << control->objectName().toStdString();
    const Tmfrm& main = terminal.Main();
    const TSalesDisplay* display = main.Host().SalesDisplay();
    ASSERT_TRUE(display);
    const double scale = SalesDisplayScale(Display().size());
    const QRect place = ScaledPlace(Display(), main.size(), scale);
    // A window of its own over the sale screens (a keypad) stands where the display put it.
    QWidget* window = control->window();
    ASSERT_TRUE(window->graphicsProxyWidget()) << control->objectName().toStdString() << " is not on the display";
    const QPointF inWindow = QPointF(control->mapTo(window, QPoint(0, 0))) + QPointF(control->width(), control->height()) / 2;
    const QPointF centre = window->graphicsProxyWidget()->mapToItem(main.graphicsProxyWidget(), inWindow);
    const QPoint drawn = ToDisplay(place, scale, centre);
    QWidget* at = QApplication::widgetAt(drawn);
    ASSERT_EQ(at, display->viewport()) << control->objectName().toStdString();
    const QPoint local = at->mapFromGlobal(drawn);
    QTest::mousePress(at, Qt::LeftButton, {}, local);
    QTest::mouseRelease(at, Qt::LeftButton, {}, local);
    QCoreApplication::processEvents();
}

void TouchDrawn(TTerminalFixture& terminal, const QString& name) { TouchDrawn(terminal, terminal.FindWidget(name)); }

// Touches the keys (by name) of the keypad that asks for `picture`, where they are drawn.
TStep TouchKeys(TTerminalFixture& terminal, TKeypadPicture picture, std::vector<std::string> keys)
{
    return [&terminal, picture, keys] {
        TTouchKeypadPanel* keypad = ActiveTouchKeypad();
        if (!keypad || !keypad->isVisible() || keypad->State().Options().picture != picture ||
            keypad->State().Outcome() != TTouchOutcome::Pending)
            return false;
        for (const std::string& key : keys) {
            auto* button = keypad->findChild<QPushButton*>(QString::fromStdString(key));
            EXPECT_TRUE(button) << KeypadPictureName(picture) << " key " << key;
            if (button)
                TouchDrawn(terminal, button);
        }
        return true;
    };
}

TStep TouchPaymentType(TTerminalFixture& terminal, const TSalePayment& payment, std::string name)
{
    return [&terminal, &payment, name] {
        TPaymentTypePrompt* prompt = payment.Panel().TypePrompt();
        if (!prompt->isVisible())
            return false;
        for (TClickArea* label : prompt->Labels())
            if (label->text().toStdString() == name) {
                TouchDrawn(terminal, label);
                return true;
            }
        ADD_FAILURE() << "no payment type " << name;
        prompt->Labels().back()->Click();
        return true;
    };
}

TEST(SalesDisplayTest, ASaleIsRungUpAndPaidByTouchingTheScreensWhereTheyAreDrawn)
{
    TRecordingPrinter printer;
    testing::TTerminalSetup setup = SampleShopSetup().WithData("DAT", std::string(8, '\0'));
    // Below 1024 x 768 the terminal asks first whether to go on.
    if (Display().width() < 1024 || Display().height() < 768)
        setup.Answers.push_back("Yes");
    TTerminalFixture terminal(std::move(setup));
    Tmfrm& main = terminal.Main();
    main.SetDocumentPrinter(&printer);
    const double scale = SalesDisplayScale(Display().size());

    terminal.Press("mpsalesarea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    const TSalesDisplay* display = main.Host().SalesDisplay();
    ASSERT_TRUE(display);
    // The display covers the screen; the sign-in pad is drawn centred at the scale.
    EXPECT_EQ(display->geometry(), Display());
    EXPECT_DOUBLE_EQ(display->Scale(), scale);
    EXPECT_EQ(display->MainPlace(), ScaledPlace(Display(), {739, 409}, scale));
    ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
    for (const char* digit : {"log1btn", "log2btn", "log3btn"})
        TouchDrawn(terminal, digit);
    ASSERT_EQ(terminal.Screen(), TScreenCode::Table);
    EXPECT_EQ(display->MainPlace(), ScaledPlace(Display(), main.size(), scale));
    TouchDrawn(terminal, "tabtable3btn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sales);
    EXPECT_EQ(display->MainPlace(), ScaledPlace(Display(), {800, 600}, scale));
    for (const char* item : {"Cold Drinks", "Lager", "Lager", "Hot Drinks", "Latte"})
        TouchDrawn(terminal, item);
    // A window of its own over the sale screens (an alert) is centred where they are drawn.
    QWidget alert(nullptr, Qt::Dialog);
    alert.resize(350, 118);
    CentreOnWindow(alert, &main);
    EXPECT_EQ(alert.geometry().center(), ScaledPlace(Display(), main.size(), scale).center());

    const TSalePayment& payment = main.Payment();
    using enum TKeypadPicture;
    // The discount's keypads: the manager's (Maria's) in a window of its own over the screens,
    // drawn on the display at their scale too.
    ASSERT_TRUE(DrivePayment(terminal, payment,
                             {TouchKeys(terminal, ManagerPassword, {"pay7btn", "pay8btn", "pay9btn", "payyesbtn"}),
                              TouchKeys(terminal, DiscountAmount, {"paypercentbtn", "pay1btn", "pay0btn", "payyesbtn"})},
                             [&] { TouchDrawn(terminal, "saldiscountbtn"); }));
    ASSERT_TRUE(DrivePayment(terminal, payment,
                             {TouchPaymentType(terminal, payment, "Cash"), TouchKeys(terminal, Gratuity, {"pay1btn", "payyesbtn"}),
                              TouchKeys(terminal, AmountTendered, {"pay3btn", "pay0btn", "payyesbtn"}),
                              TouchKeys(terminal, ConfirmCashup, {"payyesbtn"})},
                             [&] { TouchDrawn(terminal, "salcashnowbtn"); }));
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);

    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].user, "Anna");
    EXPECT_EQ(sales[0].paymentType, "Cash");
    EXPECT_DOUBLE_EQ(sales[0].gratuity, 1);
    EXPECT_DOUBLE_EQ(sales[0].tendered, 30);
    std::vector<std::string> sold;
    for (const tordlistitem& line : sales[0].order.lines)
        sold.push_back(line.IsDiscount() ? "discount " + std::to_string(line.value)
                                         : main.Sales().FindItem(line.category, line.item)->caption);
    EXPECT_EQ(sold, (std::vector<std::string>{"Lager", "Lager", "Latte", "discount " + std::to_string(-10.0)}));
    main.SetDocumentPrinter(nullptr);
}

} // namespace
} // namespace zentova
