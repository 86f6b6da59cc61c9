// The main menu's backup worker as its picture sees it: the running flag and the pictures it
// shows on the main thread while the copy runs, after it and when it is stopped.
#include "common/backup.h"
#include "common/implicit_sync.h"
#include "common/menu_backup_thread.h"
#include "common/sync_terminate.h"
#include "common/timer_scale.h"
#include "../store/scratch_folder.h"
#include "worker_probe.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zentova {
namespace {

using namespace std::chrono_literals;
using testing::ReportCapture;
using testing::TScratchFolder;
using testing::WriteFileBytes;

// Writes down every call; calls come on the main (test) thread only.
class TRecordingIndicator : public TBackupIndicator {
public:
    void SetBackupRunning(bool running) override
    {
        Add(running ? "running" : "not running");
        m_running = running;
    }
    void ShowBackupPicture(TBackupPicture picture) override
    {
        Add("picture " + std::to_string(static_cast<int>(picture)));
    }
    void ShowFadeFrame(int frame) override { Add("fade " + std::to_string(frame)); }
    void HideBackupPicture() override { Add("hide"); }

    std::vector<std::string> events;
    std::atomic<int> count{0};
    bool runningWhenComplete = true;

private:
    void Add(const std::string& event)
    {
        if (event == "picture 3")
            runningWhenComplete = m_running;
        events.push_back(event);
        ++count;
    }
    bool m_running = false;
};

class TTimerScaleGuard {
public:
    explicit TTimerScaleGuard(double scale) { SetTimerScale(scale); }
    ~TTimerScaleGuard() { SetTimerScale(1.0); }
};

class MenuBackupThreadTest : public ::testing::Test {
protected:
    MenuBackupThreadTest() { WriteFileBytes(data + "CFG.dynamic", "settings"); }

    // Starts the worker and serves its hand-overs until it has ended.
    void RunToTheEnd()
    {
        auto* thread = new TMenuBackupThread(indicator, data);
        thread->Resume();
        ModalWaitUntil([&] { return thread->Finished(); });
        delete thread;
    }

    TScratchFolder scratch;
    const std::string data = scratch.Path();
    TRecordingIndicator indicator;
};

TEST_F(MenuBackupThreadTest, FlashesWhileCopyingThenShowsCompleteFadesAndHides)
{
    TTimerScaleGuard scale(0.01);
    // The copy is held until the picture has flashed a few times.
    WriteFileBytes(data + "ZZZ.dynamic", "tail");
    SetBackupFileHook([&](const std::string&) {
        while (indicator.count < 5)
            std::this_thread::sleep_for(1ms);
    });
    RunToTheEnd();
    SetBackupFileHook({});

    // The flag first, then the picture flashes between 1 and 0 for as long as the copy is held.
    const std::vector<std::string>& events = indicator.events;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], "running");
    std::size_t flashes = 1;
    while (flashes < events.size() && events[flashes] != "picture 3") {
        EXPECT_EQ(events[flashes], flashes % 2 == 1 ? "picture 1" : "picture 0") << "event " << flashes;
        ++flashes;
    }
    EXPECT_GE(flashes - 1, 4u);
    const std::vector<std::string> rest(events.begin() + static_cast<std::ptrdiff_t>(flashes), events.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"picture 3", "not running", "fade 0", "fade 1", "fade 2", "fade 3",
                                              "fade 4", "fade 5", "fade 6", "fade 7", "hide"}));
    EXPECT_TRUE(indicator.runningWhenComplete);
    std::vector<std::string> completed;
    GetSortedBackupDirList(BackupRoot(data), completed);
    EXPECT_EQ(completed.size(), 1u);
}

TEST_F(MenuBackupThreadTest, AFailedCopyIsNeverShownAsComplete)
{
    // The backup root cannot be made: a file holds its name.
    WriteFileBytes(data + "backups", "");
    ReportCapture reports;
    RunToTheEnd();
    EXPECT_EQ(indicator.events, (std::vector<std::string>{"running", "picture 1", "hide", "not running", "hide"}));
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_NE(reports.Reports()[0].find("tried again at the next start: Cannot create the backup folder " + data + "backups/"),
              std::string::npos)
        << reports.Reports()[0];
}

TEST_F(MenuBackupThreadTest, AStopWhileCompleteIsShownSkipsTheFadeAndHides)
{
    TMenuBackupThread* thread = new TMenuBackupThread(indicator, data);
    thread->Resume();
    ModalWaitUntil([&] { return !indicator.events.empty() && indicator.events.back() == "not running"; });
    VCLSyncTerminate(thread);
    EXPECT_EQ(thread, nullptr);
    EXPECT_EQ(indicator.events, (std::vector<std::string>{"running", "picture 1", "picture 3", "not running", "hide"}));
}

} // namespace
} // namespace zentova
