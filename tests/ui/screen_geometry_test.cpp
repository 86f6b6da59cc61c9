// Every screen of the sample shop as the staff see it: no control covers another, sticks out of
// its window or has a caption that does not fit, and on the sale screens every control a finger
// presses measures 9 mm on a 15.6" display of the test screen's size. With ZENTOVA_SCREENS_DIR
// set, each screen is also saved as a picture there with an index page (scripts/screens). CTest
// runs it at each display size the terminals have (ZENTOVA_TEST_SCREEN).
#include "geometry_check.h"
#include "payment_steps.h"
#include "sample_shop_road.h"

#include "common/ui/click_area.h"
#include "common/ui/touch_keypad.h"
#include "sales/ui/history_screen.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_payment.h"
#include "shell/display_scale.h"
#include "shell/screen_flow.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/main_window.h"
#include "shell/ui/sales_display.h"
#include "shell/ui/shell_host.h"
#include "step_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>

#include <functional>

namespace zentova {
namespace {

using testing::DrivePayment;
using testing::GeometryProblems;
using testing::TouchTargetProblems;
using testing::SampleShopSetup;
using testing::TTerminalFixture;

struct TScreenVisit {
    std::string title;
    std::function<void(TTerminalFixture&)> open;
};

void Change(TTerminalFixture& terminal, TScreenCode code)
{
    ASSERT_TRUE(terminal.Main().ChangeScreen(code)) << ScreenName(code);
    ASSERT_EQ(terminal.Screen(), code);
}

// Screens reached on the way of a sale, or not screens of their own to show.
bool OnTheSalesRoadOrNoScreen(TScreenCode code)
{
    switch (code) {
    case TScreenCode::Main:
    case TScreenCode::Sales:
    case TScreenCode::Login:
    case TScreenCode::Table:
    case TScreenCode::View:
    case TScreenCode::IForm:
    case TScreenCode::Void:
    case TScreenCode::None:
    case TScreenCode::DefParam:
    case TScreenCode::CDisp:
        return true;
    default:
        return false;
    }
}

// The main menu, every back-office screen the program has (from the main menu and back), the
// sales history, then the road of a sale: sign-in, tables, the sale screen.
std::vector<TScreenVisit> Visits(const TTerminalFixture& terminal)
{
    const auto change = [](TScreenCode code) {
        return [code](TTerminalFixture& terminal) {
            if (terminal.Screen() != TScreenCode::Main)
                Change(terminal, TScreenCode::Main);
            Change(terminal, code);
        };
    };
    std::vector<TScreenVisit> visits{{"Main Menu", change(TScreenCode::Main)}};
    for (int index = 0; index < kScreenCodeCount; ++index) {
        const auto code = static_cast<TScreenCode>(index);
        if (!OnTheSalesRoadOrNoScreen(code) && terminal.Flow().Screen(code))
            visits.push_back({ScreenName(code), change(code)});
    }
    visits.push_back({"Sales Transaction History", [](TTerminalFixture& terminal) {
                          Change(terminal, TScreenCode::Main);
                          terminal.Main().HistoryScreen().Open("DAT", kSalesHistoryCaption);
                          Change(terminal, TScreenCode::View);
                      }});
    visits.push_back({"Sign-In", change(TScreenCode::Login)});
    visits.push_back({"Table Selection", [](TTerminalFixture& terminal) {
                          ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
                          for (char digit : std::string("123"))
                              terminal.Press(QString("log%1btn").arg(digit));
                          ASSERT_EQ(terminal.Screen(), TScreenCode::Table);
                      }});
    visits.push_back({"Sale", [](TTerminalFixture& terminal) {
                          terminal.Press("tabtable3btn");
                          ASSERT_EQ(terminal.Screen(), TScreenCode::Sales);
                      }});
    return visits;
}

QString FileName(const std::string& title, int picture)
{
    const QString stem = QString::fromStdString(title).toLower().replace(' ', '-').remove(QRegularExpression("[^a-z0-9-]"));
    return picture == 0 ? stem + ".png" : stem + "-" + QString::number(picture + 1) + ".png";
}

// The sample shop with the picture containers the build makes, as an installed terminal has them.
testing::TTerminalSetup SampleShopWithPictures()
{
    testing::TTerminalSetup setup = SampleShopSetup();
    // Below 1024 x 768 the terminal asks first whether to go on.
    const QSize display = QGuiApplication::primaryScreen()->size();
    if (display.width() < 1024 || display.height() < 768)
        setup.Answers.push_back("Yes");
    const QDir folder(QString(ZENTOVA_DIST_DIR) + "/static");
    for (const QFileInfo& entry : folder.entryInfoList({"*.refc"}, QDir::Files)) {
        QFile file(entry.filePath());
        if (file.open(QIODevice::ReadOnly))
            setup.WithStatic(entry.fileName().toStdString(), file.readAll().toStdString());
    }
    return setup;
}

// Checks the shown windows of the terminal and, for the gallery, saves them as pictures.
class TScreenLook {
public:
    explicit TScreenLook(const TTerminalFixture& terminal)
        : m_terminal(terminal), m_gallery(qEnvironmentVariable("ZENTOVA_SCREENS_DIR"))
    {
        if (!m_gallery.isEmpty())
            QDir().mkpath(m_gallery);
    }
    ~TScreenLook()
    {
        if (m_gallery.isEmpty())
            return;
        QFile page(m_gallery + "/index.html");
        EXPECT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        page.write((m_index + "</body></html>\n").toUtf8());
    }

    void Look(const std::string& title)
    {
        QCoreApplication::processEvents();
        int pictures = 0;
        const TSalesDisplay* display = m_terminal.Main().Host().SalesDisplay();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            // The sales display is a picture of the windows drawn on it, which are checked.
            const bool drawnOnDisplay = display && window->graphicsProxyWidget();
            if (window != display) {
                for (const std::string& problem : GeometryProblems(*window))
                    ADD_FAILURE() << title << " (" << window->objectName().toStdString() << "): " << problem;
            }
            if (drawnOnDisplay) {
                const QSize screen = QGuiApplication::primaryScreen()->size();
                for (const std::string& problem : TouchTargetProblems(*window, FingerSizeInUnits(screen, display->Scale())))
                    ADD_FAILURE() << title << " (" << window->objectName().toStdString() << "), too small for a finger: "
                                  << problem;
                continue;
            }
            const bool terminalWindow =
                window == &m_terminal.Main() || window == m_terminal.Main().FrameWindow() || window == display;
            if (m_gallery.isEmpty() || (!terminalWindow && !window->isModal() && !qobject_cast<TTouchKeypadPanel*>(window)))
                continue;
            const QString file = FileName(title, pictures++);
            window->grab().save(m_gallery + "/" + file);
            m_index += QString("<h2>%1</h2>\n<img src=\"%2\" alt=\"%1\">\n").arg(QString::fromStdString(title), file);
        }
    }

private:
    const TTerminalFixture& m_terminal;
    QString m_gallery;
    QString m_index = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Zentova screens</title></head>"
                      "<body>\n<h1>Zentova: the screens of the sample shop</h1>\n";
};

TEST(ScreenGeometryTest, EveryScreenOfTheSampleShopIsLaidOutCleanly)
{
    TTerminalFixture terminal(SampleShopWithPictures());
    TScreenLook look(terminal);
    for (const TScreenVisit& visit : Visits(terminal)) {
        SCOPED_TRACE(visit.title);
        visit.open(terminal);
        if (::testing::Test::HasFatalFailure())
            return;
        look.Look(visit.title);
    }

    // The prompts of the sale screen: the payment type, and the manager's keypad of a discount.
    const TSalePayment& payment = terminal.Main().Payment();
    terminal.Press("Garlic Bread");
    const auto lookThen = [&look](const std::string& title, const std::function<void()>& answer) {
        return [&look, title, answer] {
            look.Look(title);
            answer();
            return true;
        };
    };
    EXPECT_TRUE(DrivePayment(terminal, payment,
                             {[&payment, &lookThen] {
                                 TPaymentTypePrompt* prompt = payment.Panel().TypePrompt();
                                 return prompt->isVisible() &&
                                        lookThen("Payment Type", [prompt] { prompt->Labels().back()->Click(); })();
                             }},
                             [&] { terminal.Press("salcashnowbtn"); }));
    EXPECT_TRUE(DrivePayment(terminal, payment,
                             {[&lookThen] {
                                 TTouchKeypadPanel* keypad = ActiveTouchKeypad();
                                 return keypad && keypad->isVisible() &&
                                        lookThen("Manager Password", [keypad] { keypad->Press(TKeypadKey::No); })();
                             }},
                             [&] { terminal.Press("saldiscountbtn"); }));

    // The "Advanced" panels over the order screen, after the manager's code (Maria's): the
    // choices, then the split bill's items.
    const auto lookAndPress = [&look, &terminal](const std::string& title, const char* panel, const char* button) {
        return [&look, &terminal, title, panel, button] {
            QWidget* shown = terminal.FindWidget(panel);
            if (!shown || !shown->isVisible() || !terminal.Main().FrameWindow()->isVisible())
                return false;
            if (!title.empty())
                look.Look(title);
            terminal.Press(button);
            return true;
        };
    };
    testing::TStepDriver advanced({testing::Keypad(TKeypadPicture::ManagerPassword, {"7", "8", "9", "Y"}),
                                   lookAndPress("Advanced Functions", "advpanel", "advsplitbillbtn"),
                                   lookAndPress("Split Bill", "itemspanel", "itemsfinishbtn"),
                                   lookAndPress("", "advpanel", "advfinishbtn")});
    terminal.Press("saladvancedbtn");
    EXPECT_TRUE(terminal.WaitUntil([&] { return advanced.Done() && !terminal.Main().FrameWindow()->isVisible(); }));
}

} // namespace
} // namespace zentova
