// The admin background in the running terminal: the picture behind the frame window, its
// right-click menu, choosing a picture (with the conversion of other formats to a bitmap copy)
// and hiding it.
#include "settings_file.h"
#include "terminal_fixture.h"

#include "shell/ui/admin_background.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/main_window.h"
#include "store/background_picture.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include <deque>

namespace zentova {
namespace {

using testing::SettingsFile;
using testing::TTerminalFixture;
using testing::TTerminalSetup;

// Fixture: a terminal started from a settings file with showBackground set, so it opens on the
// main screen with the picture shown. Each test queues paths in picked and reads picks afterwards.
class AdminBackgroundTest : public ::testing::Test {
protected:
    AdminBackgroundTest()
        : terminal(TTerminalSetup().WithData("CFG", SettingsFile([](TSettingsRecord& r) { r.showBackground = true; })))
    {
        // Each call is one visit of the file picker; none left: the user cancels it.
        background().SetFilePicker([this] {
            // Every visit counts, the cancelling one too, so tests can tell how often the picker
            // was reopened.
            ++picks;
            if (picked.empty())
                return std::string();
            std::string path = picked.front();
            picked.pop_front();
            return path;
        });
    }

    TAdminBackground& background() { return terminal.Main().AdminBackground(); }
    // The settings as the file holds them.
    TSettingsRecord Stored()
    {
        // A fresh TSettings reads the file itself, so changes held only in the running terminal's
        // record do not show here.
        TSettings settings;
        settings.LoadCfg();
        return settings.Record();
    }
    std::string Picture(const char* name, QColor colour)
    {
        // A 4 by 3 picture of one colour: its average colour is that colour. QImage::save picks
        // the format from the name's suffix.
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path.toStdString();
    }
    bool FrameHasCaptionButtons() const
    {
        // The frame has no caption buttons while CustomizeWindowHint is set, which is the case
        // while the background is shown.
        return !(terminal.Main().FrameWindow()->windowFlags() & Qt::CustomizeWindowHint);
    }

    // Declared before terminal, so the folder is made first and removed last.
    QTemporaryDir folder;
    TTerminalFixture terminal;
    // Paths the picker hands out, front first.
    std::deque<std::string> picked;
    int picks = 0;
};

TEST_F(AdminBackgroundTest, ThePictureFillsTheMainWindowBehindTheFrameAndRightClickOffersTheMenu)
{
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_TRUE(terminal.Main().isVisible());
    EXPECT_TRUE(background().Picture()->isVisible());
    // The picture covers the main window's whole client area.
    EXPECT_EQ(background().Picture()->geometry(), terminal.Main().rect());
    EXPECT_FALSE(FrameHasCaptionButtons());

    // A mouse right-click at local point (5, 5), with its global position mapped from the main
    // window.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), terminal.Main().mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&terminal.Main(), &click);
    ASSERT_TRUE(background().Menu()->isVisible());
    QStringList captions;
    for (const QAction* action : background().Menu()->actions())
        captions << action->text();
    EXPECT_EQ(captions, QStringList({"Set Background Image...", "Hide Background"}));
    // Closed again so the second event below starts from a hidden menu.
    background().Menu()->hide();

    // On the sales screens the main window holds no picture and no menu.
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Login));
    EXPECT_FALSE(background().Picture()->isVisible());
    // The same right-click is sent again, now on the login screen.
    QCoreApplication::sendEvent(&terminal.Main(), &click);
    EXPECT_FALSE(background().Menu()->isVisible());
}

TEST_F(AdminBackgroundTest, AnotherFormatIsConvertedAfterTheQuestionAndItsAverageColourSaved)
{
    const std::string png = Picture("shop.png", QColor(10, 20, 30));
    // Cancel returns to the file picker; OK converts.
    picked = {png, png};
    // Answers are used in the order the dialogs appear.
    terminal.Answer("Cancel");
    terminal.Answer("OK");
    background().SetBackgroundImage();
    EXPECT_EQ(picks, 2);
    // Two dialogs in all. The first is the conversion question.
    ASSERT_EQ(terminal.Dialogs().size(), 2u);
    EXPECT_EQ(terminal.Dialogs()[0].Text, std::string(kConvertPictureQuestion));
    // The bitmap copy is written beside the original, with the name's suffix replaced by .bmp.
    const std::string copy = folder.filePath("shop.bmp").toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(copy)));
    const TSettingsRecord stored = Stored();
    EXPECT_EQ(stored.backgroundPicture, copy);
    // With the red, green and blue bytes ordered 0x00BBGGRR, colour (10, 20, 30) gives 0x1E = 30,
    // 0x14 = 20 and 0x0A = 10.
    EXPECT_EQ(stored.mainWindowColour, 0x001E140Au);
    EXPECT_EQ(terminal.Main().palette().color(QPalette::Window), QColor(10, 20, 30));
    // The label shows the converted copy, so its first pixel has the picture's colour.
    EXPECT_EQ(background().Picture()->pixmap().toImage().pixelColor(0, 0), QColor(10, 20, 30));
}

TEST_F(AdminBackgroundTest, AnUnreadableFileIsRefusedAndTheUserPicksAgain)
{
    const std::string broken = folder.filePath("broken.bmp").toStdString();
    // The name ends in .bmp, so no conversion question is asked, but the bytes are not a picture.
    QFile file(QString::fromStdString(broken));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // The settings bytes before the attempt, so the check below compares the whole file.
    const std::string before = terminal.ReadData("CFG");
    picked = {broken};
    background().SetBackgroundImage();
    // The second visit finds the queue empty, which cancels the picker.
    EXPECT_EQ(picks, 2);
    ASSERT_EQ(terminal.Dialogs().size(), 1u);
    EXPECT_EQ(terminal.Dialogs()[0].Title, kUnreadablePictureTitle);
    EXPECT_EQ(terminal.Dialogs()[0].Text, kUnreadablePictureText);
    // A refused picture leaves the settings file unchanged byte for byte.
    EXPECT_EQ(terminal.ReadData("CFG"), before);
}

TEST_F(AdminBackgroundTest, HidingTheBackgroundIsSavedAndGivesTheFrameItsButtonsBack)
{
    background().HideBackground();
    EXPECT_FALSE(Stored().showBackground);
    // Hiding saves showBackground as false and hides the main window. The frame stays shown and
    // gets back its caption buttons.
    EXPECT_FALSE(terminal.Main().isVisible());
    EXPECT_TRUE(FrameHasCaptionButtons());
    EXPECT_TRUE(terminal.Main().FrameWindow()->isVisible());
    // Back from the sales screens the main window stays hidden now.
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Login));
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Main));
    EXPECT_FALSE(terminal.Main().isVisible());
}

} // namespace
} // namespace zentova
