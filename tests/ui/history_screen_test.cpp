// The sales transaction history in the running terminal: the day's transactions listed,
// previewed and reversed, and the file written back only with "Save".
#include "sales_road.h"

#include "sales/transaction_file.h"
#include "sales/ui/history_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

namespace zentova {
namespace {

using testing::TTerminalFixture;
using testing::TTerminalSetup;
using testing::UsersFile;

std::vector<std::string> ListedIds(const THistoryScreen& screen)
{
    std::vector<std::string> ids;
    for (int row = 0; row < screen.List()->topLevelItemCount(); ++row)
        ids.push_back(screen.List()->topLevelItem(row)->text(2).toStdString());
    return ids;
}

std::vector<std::uint32_t> StoredNumbers()
{
    std::vector<std::uint32_t> numbers;
    for (const auto& record : ReadTransArray("DAT"))
        numbers.push_back(record.number);
    return numbers;
}

TEST(HistoryScreenTest, ReversalsReachTheFileOnlyWithSave)
{
    TTerminalFixture terminal(TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}})));
    // Two sales of today and one of long ago, beyond the listed day.
    for (std::uint32_t number : {1u, 2u, 3u}) {
        transrec sale;
        sale.dateTime = number == 1 ? Now() - 400 : Now();
        sale.number = number;
        sale.user = "Ann";
        AddTransDirect(sale, "DAT", number);
    }
    THistoryScreen& screen = terminal.Main().HistoryScreen();
    screen.Open("DAT", kSalesHistoryCaption);
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::View));
    EXPECT_EQ(ListedIds(screen), (std::vector<std::string>{"3", "4"}));

    screen.List()->setCurrentItem(screen.List()->topLevelItem(0));
    // The preview waits until it is closed: look at it and close it from the event loop.
    bool previewed = false;
    QTimer::singleShot(0, [&previewed] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "documentpreview" && window->isVisible()) {
                previewed = window->windowTitle() == "Preview For Receipt 3";
                window->close();
            }
    });
    terminal.Press("vprevbtn");
    EXPECT_TRUE(previewed);

    terminal.Press("vdelbtn");
    EXPECT_EQ(ListedIds(screen), (std::vector<std::string>{"4"}));
    EXPECT_TRUE(screen.Modified());
    terminal.Press("vdontsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(StoredNumbers(), (std::vector<std::uint32_t>{1, 2, 3}));

    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::View));
    screen.List()->setCurrentItem(screen.List()->topLevelItem(1));
    terminal.Press("vdelbtn");
    EXPECT_EQ(ListedIds(screen), (std::vector<std::string>{"3"}));
    // Going back to the main menu with changes asks once more, as every master file does.
    terminal.Answer("Save");
    terminal.Press("vsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    // The sale of long ago is outside the listed day but stays in the file.
    EXPECT_EQ(StoredNumbers(), (std::vector<std::uint32_t>{1, 2}));
}

} // namespace
} // namespace zentova
