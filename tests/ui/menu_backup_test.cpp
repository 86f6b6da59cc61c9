// The main menu's backup in the running terminal: every screen change and the exit wait for a
// running copy, the menu's picture follows it; and the picture's fade frames.
#include "terminal_fixture.h"

#include "common/backup.h"
#include "shell/screen_flow.h"
#include "shell/ui/backup_pictures.h"
#include "shell/ui/main_screen.h"
#include "shell/ui/main_window.h"
#include "../store/scratch_folder.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace zentova {
namespace {

using testing::ReadFileBytes;
using testing::TTerminalFixture;
using testing::TTerminalSetup;

TEST(MenuBackupTest, ARunningBackupHoldsEveryScreenChangeAndTheExitUntilItIsDone)
{
    // The start of the run's backup is held back until the test has put a file among the data
    // files whose copy waits until the test lets it go.
    std::function<void()> startBackup;
    TTerminalFixture terminal(TTerminalSetup().WithBeforeFirstScreen([&](Tmfrm& main) {
        startBackup = std::exchange(main.MainScreen().Hooks().StartMenuBackup, [] {});
    }));
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    ASSERT_TRUE(startBackup);
    const std::string dynamic = terminal.ProgramDir() + "dynamic/";
    testing::WriteFileBytes(dynamic + "ZZZ.dynamic", "kitchen");
    std::atomic<bool> release{false};
    SetBackupFileHook([&](const std::string& name) {
        while (name == "ZZZ.dynamic" && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const auto unhook = qScopeGuard([] { SetBackupFileHook({}); });

    startBackup();
    auto* picture = terminal.Find<QLabel>("mpbackupimg");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(terminal.WaitUntil([&] { return picture->width() > 0; }));
    EXPECT_EQ(picture->accessibleName(), "Backing up");
    EXPECT_FALSE(terminal.Main().ChangeScreen(TScreenCode::Config));
    terminal.Main().MDIExitProc();
    EXPECT_FALSE(terminal.Ended());
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    ASSERT_EQ(terminal.Dialogs().size(), 2u);
    for (const auto& dialog : terminal.Dialogs()) {
        EXPECT_EQ(dialog.Title, "User Information");
        EXPECT_EQ(dialog.Text, "Please wait for the current backup to finish.");
    }

    release = true;
    const auto& running = terminal.Flow().Hooks().BackupRunning;
    ASSERT_TRUE(terminal.WaitUntil([&] { return !running(); }));
    EXPECT_EQ(picture->accessibleName(), "Backup complete");
    EXPECT_GT(picture->width(), 0);
    std::vector<std::string> backups;
    GetSortedBackupDirList(BackupRoot(dynamic), backups);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadFileBytes(backups[0] + "ZZZ.dynamic"), "kitchen");
    EXPECT_EQ(ReadFileBytes(backups[0] + "BLD.dynamic"), terminal.ReadData("BLD"));

    // Leaving the menu stops the picture's worker and hides it.
    EXPECT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Config));
    EXPECT_EQ(picture->width(), 0);
    EXPECT_EQ(terminal.Dialogs().size(), 2u);
}

TEST(MenuBackupTest, FadeFramesBlendTheCompletePictureIntoItsBackground)
{
    const struct {
        int frame;
        int percent;
        int alpha;
    } figures[] = {{0, 0, 0}, {1, 12, 31}, {2, 25, 64}, {3, 38, 97}, {4, 50, 128}, {5, 62, 158}, {6, 75, 191}, {7, 88, 224}};
    for (const auto& f : figures) {
        EXPECT_EQ(FadePercent(f.frame), f.percent) << "frame " << f.frame;
        EXPECT_EQ(FadeAlpha(f.frame), f.alpha) << "frame " << f.frame;
    }

    // The complete picture: its top-right pixel gives the background.
    QImage complete(3, 2, QImage::Format_RGB32);
    complete.fill(QColor(0, 255, 10));
    complete.setPixel(2, 0, qRgb(200, 100, 50));
    const TBackupImageProvider provider({QImage(), QImage(), QImage(), complete});
    EXPECT_EQ(provider.FadeImage(0).pixel(0, 1), qRgb(0, 255, 10));
    // Frame 4: round((200 x 128 + 0 x 127) / 255) = 100, round(45185 / 255) = 177, round(7670 / 255) = 30.
    EXPECT_EQ(provider.FadeImage(4).pixel(0, 1), qRgb(100, 177, 30));
    EXPECT_EQ(provider.FadeImage(4).pixel(2, 0), qRgb(200, 100, 50));
    EXPECT_EQ(provider.FadeImage(7).pixel(0, 1), BlendRGB(qRgb(200, 100, 50), qRgb(0, 255, 10), 224));
    EXPECT_EQ(provider.Image(TBackupImageProvider::FinalImage()).format(), QImage::Format_RGB888);
    // Pictures the containers lack are drawn, all four.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(provider.Image(static_cast<TBackupPicture>(i)).isNull()) << i;

    QLabel control;
    provider.SetFadeImage(4, &control);
    EXPECT_EQ(control.width(), 3);
    EXPECT_EQ(control.pixmap().toImage().convertToFormat(QImage::Format_RGB32).pixel(0, 1), qRgb(100, 177, 30));
}

} // namespace
} // namespace zentova
