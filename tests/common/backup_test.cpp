// Rolling backups of a data folder: which files are copied, how many completed backups stay,
// that a copy cut short (by an error or by killing the process) is never taken for a complete
// one and never costs a good one, and the folder routines underneath.
#include "common/backup.h"
#include "common/compact_date_text.h"
#include "common/date_time.h"
#include "common/exception.h"
#include "common/file_routines.h"
#include "../store/scratch_folder.h"
#include "worker_probe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zentova {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadFileBytes;
using testing::ReportCapture;
using testing::TScratchFolder;
using testing::WriteFileBytes;

const TDateTime kNow = EncodeDateTime({2026, 10, 3, 9, 5, 0, 40});
const std::string kNowName = "Y2026M10D3H9N5S0O40";

// A data folder with two data files, a second copy, a file of another kind and a sub-folder.
class BackupTest : public ::testing::Test {
protected:
    BackupTest()
    {
        WriteFileBytes(data + "CFG.dynamic", "settings");
        WriteFileBytes(data + "USR.dynamic", std::string("users\0\1\2", 8));
        WriteFileBytes(data + "CFG2.dynamic", "working copy");
        WriteFileBytes(data + "notes.txt", "not data");
        fs::create_directories(data + "old.dynamic");
    }

    // A backup folder as an earlier run left it; its name is the moment's text.
    std::string AddBackup(TDateTime moment, bool completed)
    {
        const std::string folder = root + UniDateTimeToStr(moment) + "/";
        fs::create_directories(folder);
        WriteFileBytes(folder + "CFG.dynamic", "older settings");
        if (completed)
            WriteFileBytes(folder + kBackupCompletedFile, "");
        return folder;
    }

    std::vector<std::string> Completed() const
    {
        std::vector<std::string> list;
        GetSortedBackupDirList(root, list);
        return list;
    }

    TScratchFolder scratch;
    const std::string data = scratch.Path();
    const std::string root = data + "backups/";
};

// Days before kNow, around a month end, so that the names' text order is not their time order.
TDateTime DaysBefore(int days)
{
    return kNow - days;
}

TEST_F(BackupTest, OnlyTheNewestCompletedBackupsStayWithTheNewCopyAmongThem)
{
    const struct {
        const char* name;
        int existing;
        int maxBackups;
        std::vector<int> kept; // existing backups left, newest first, by days before now
    } cases[] = {
        {"six present, five kept: the two oldest go", 6, 5, {1, 2, 3, 4}},
        {"one kept: every earlier backup goes", 3, 1, {}},
        {"fewer than the count: nothing goes", 2, 5, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        for (int days = 1; days <= c.existing; ++days)
            AddBackup(DaysBefore(days), true);
        const std::string unfinished = AddBackup(DaysBefore(c.existing + 1), false);
        const std::string foreign = root + "kept by hand/";
        fs::create_directories(foreign);
        WriteFileBytes(foreign + kBackupCompletedFile, "");

        TFixedClock clock(kNow);
        ASSERT_TRUE(IncrementalBackup(c.maxBackups, data));

        std::vector<std::string> expected{root + kNowName + "/"};
        for (int days : c.kept)
            expected.push_back(root + UniDateTimeToStr(DaysBefore(days)) + "/");
        EXPECT_EQ(Completed(), expected);
        // A copy cut short before the new one goes; a folder of another name is not ours.
        EXPECT_FALSE(fs::exists(unfinished));
        EXPECT_TRUE(fs::exists(foreign));
    }
}

TEST_F(BackupTest, CopiesTheDataFilesButNotTheSecondCopiesOrOtherFiles)
{
    TFixedClock clock(kNow);
    ASSERT_TRUE(IncrementalBackup(5, data));
    const std::string folder = root + kNowName + "/";
    std::vector<std::string> files;
    WildCardsToFileList(folder + "*", files);
    EXPECT_EQ(files, (std::vector<std::string>{folder + "BackupCompleted", folder + "CFG.dynamic", folder + "USR.dynamic"}));
    EXPECT_EQ(ReadFileBytes(folder + "CFG.dynamic"), "settings");
    EXPECT_EQ(ReadFileBytes(folder + "USR.dynamic"), std::string("users\0\1\2", 8));
    EXPECT_EQ(ReadFileBytes(folder + "BackupCompleted"), "");
    // The live files are as they were.
    EXPECT_EQ(ReadFileBytes(data + "CFG.dynamic"), "settings");
    EXPECT_EQ(ReadFileBytes(data + "CFG2.dynamic"), "working copy");
}

TEST_F(BackupTest, ABackupInTheSameMillisecondNeverWritesIntoTheEarlierOne)
{
    TFixedClock clock(kNow);
    ASSERT_TRUE(IncrementalBackup(5, data));
    WriteFileBytes(data + "CFG.dynamic", "changed settings");
    ASSERT_TRUE(IncrementalBackup(5, data));
    const std::string later = root + "Y2026M10D3H9N5S0O41/";
    EXPECT_EQ(Completed(), (std::vector<std::string>{later, root + kNowName + "/"}));
    EXPECT_EQ(ReadFileBytes(root + kNowName + "/CFG.dynamic"), "settings");
    EXPECT_EQ(ReadFileBytes(later + "CFG.dynamic"), "changed settings");
}

TEST_F(BackupTest, MaxBackupsMustBePositive)
{
    for (const int maxBackups : {0, -1}) {
        try {
            IncrementalBackup(maxBackups, data);
            ADD_FAILURE() << "no error for " << maxBackups;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "MaxBackups must be greater than zero.");
        }
    }
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(BackupTest, AFailedCopyIsReportedRemovedAndCostsNoGoodBackup)
{
    const std::string good = AddBackup(DaysBefore(1), true);
    // A data file larger than this process may write: its copy fails half-way, as on a full disk.
    WriteFileBytes(data + "SCN.dynamic", std::string(256 * 1024, 's'));
    ReportCapture reports;
    TFixedClock clock(kNow);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{64 * 1024, limit.rlim_max};
    const auto previousSignal = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool completed = IncrementalBackup(1, data);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, previousSignal);
    EXPECT_FALSE(completed);

    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].rfind("EInOutError: The backup could not be completed and will be tried again at "
                                         "the next start: Cannot write " + root + kNowName + "/SCN.dynamic",
                                         0),
              0u)
        << reports.Reports()[0];
    EXPECT_NE(reports.Reports()[0].find("(TThreadX says: occurred in thread class TIncrementalBackupThread)"),
              std::string::npos);
    // What was copied before the failure goes at once (on a full disk it holds the space the
    // data files need); the good backup stays.
    EXPECT_FALSE(fs::exists(root + kNowName));
    EXPECT_EQ(Completed(), std::vector<std::string>{good});
}

TEST_F(BackupTest, ProgressIsCalledWhileTheCopyRunsAndTheCallReturnsOnlyWhenItIsDone)
{
    // The last data file's copy is held until progress was called a few times.
    WriteFileBytes(data + "ZZZ.dynamic", "last bytes");
    std::atomic<int> calls{0};
    SetBackupFileHook([&](const std::string& name) {
        while (name == "ZZZ.dynamic" && calls < 3)
            std::this_thread::sleep_for(1ms);
    });
    TFixedClock clock(kNow);
    const bool completed = IncrementalBackup(5, data, [&] { ++calls; });
    SetBackupFileHook({});
    EXPECT_TRUE(completed);
    EXPECT_GE(calls, 3);
    EXPECT_EQ(ReadFileBytes(root + kNowName + "/ZZZ.dynamic"), "last bytes");
    EXPECT_EQ(Completed(), std::vector<std::string>{root + kNowName + "/"});
}

TEST_F(BackupTest, ABackupProcessKilledMidCopyLeavesNoBackupThatCounts)
{
    const std::string older = AddBackup(DaysBefore(2), true);
    const std::string newer = AddBackup(DaysBefore(1), true);
    const std::string last = data + "ZZZ.dynamic";
    WriteFileBytes(last, "last");
    // Outside the data folder: the child's word that it has copied the other files.
    const std::string reached = fs::path(data).parent_path().string() + ".reached";

    const std::string killed = root + kNowName + "/";
    // Whatever happens in the test, the child does not outlive it.
    struct TChild {
        pid_t pid = -1;
        ~TChild()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } child;
    {
        TFixedClock clock(kNow);
        child.pid = ::fork();
        ASSERT_NE(child.pid, -1);
        if (child.pid == 0) {
            // The child takes the backup on its only thread and is killed while it copies.
            SetBackupFileHook([&](const std::string& name) {
                if (name != "ZZZ.dynamic")
                    return;
                WriteFileBytes(reached, "");
                for (;;)
                    ::pause();
            });
            TIncrementalBackupThread backup(2, data);
            try {
                backup.DoBackup();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(1);
        }
    }
    // The child has copied the other files and is about to copy the last one.
    for (int wait = 0; wait < 10000 && !fs::exists(reached); ++wait)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(fs::exists(reached));
    fs::remove(reached);
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(std::exchange(child.pid, -1), &status, 0) > 0, true);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(ReadFileBytes(killed + "CFG.dynamic"), "settings");
    EXPECT_FALSE(fs::exists(killed + kBackupCompletedFile));
    EXPECT_EQ(Completed(), (std::vector<std::string>{newer, older}));

    // The next backup keeps two: the cut-short copy takes no place among them.
    WriteFileBytes(last, "whole");
    TFixedClock later(kNow + 1);
    ASSERT_TRUE(IncrementalBackup(2, data));
    EXPECT_EQ(Completed(), (std::vector<std::string>{root + UniDateTimeToStr(kNow + 1) + "/", newer}));
    // With a newer complete copy there, the one cut short is removed.
    EXPECT_FALSE(fs::exists(killed));
}

TEST_F(BackupTest, CopiesNamedAheadOfAClockPutBackGoFirstAndNeverCostTheNewestRealOnes)
{
    // Taken while the clock stood a month ahead; the clock has been put back since.
    std::vector<std::string> ahead;
    for (int days = 30; days <= 32; ++days)
        ahead.push_back(AddBackup(kNow + days, true));
    std::vector<std::string> taken;
    for (int start = 0; start < 4; ++start) {
        TFixedClock clock(kNow + start / 24.0);
        ASSERT_TRUE(IncrementalBackup(3, data));
        taken.insert(taken.begin(), root + UniDateTimeToStr(kNow + start / 24.0) + "/");
    }
    // Every start kept its own copy and those before it; the copies named ahead went first.
    EXPECT_EQ(Completed(), (std::vector<std::string>{taken[0], taken[1], taken[2]}));
    for (const std::string& folder : ahead)
        EXPECT_FALSE(fs::exists(folder)) << folder;

    // Listed, a copy named ahead comes after every copy dated up to now.
    AddBackup(kNow + 40, true);
    TFixedClock clock(kNow + 1);
    EXPECT_EQ(Completed(), (std::vector<std::string>{taken[0], taken[1], taken[2], root + UniDateTimeToStr(kNow + 40) + "/"}));
}

TEST(FileRoutinesTest, ListsFoldersAndFilesInNameOrderAndDeletesATreeWithoutFollowingLinks)
{
    TScratchFolder scratch;
    const std::string base = scratch.Path();
    fs::create_directories(base + "tree/b/inner");
    fs::create_directories(base + "tree/a");
    fs::create_directories(base + "outside");
    WriteFileBytes(base + "outside/keep.dynamic", "kept");
    WriteFileBytes(base + "tree/b/inner/x.DYNAMIC", "1");
    WriteFileBytes(base + "tree/y.dynamic", "2");
    WriteFileBytes(base + "tree/y.dynamic.tail", "3");
    fs::create_directory_symlink(base + "outside", base + "tree/link");

    std::vector<std::string> folders;
    GetDirList(base + "tree", folders, TDescend::Yes, TPaths::Relative);
    EXPECT_EQ(folders, (std::vector<std::string>{"a/", "b/", "b/inner/"}));
    folders.clear();
    GetDirList(base + "tree/", folders);
    EXPECT_EQ(folders, (std::vector<std::string>{base + "tree/a/", base + "tree/b/"}));

    std::vector<std::string> files;
    WildCardsToFileList(base + "tree/*.dynamic", files);
    WildCardsToFileList(base + "tree/b/inner/*.dynamic", files);
    EXPECT_EQ(files, (std::vector<std::string>{base + "tree/y.dynamic", base + "tree/b/inner/x.DYNAMIC"}));
    // The link counts as a file of the tree, not as a folder to look into.
    EXPECT_EQ(GetFileCount(base + "tree"), 4u);

    DeleteDirectory(base + "tree");
    EXPECT_FALSE(fs::exists(base + "tree"));
    EXPECT_EQ(ReadFileBytes(base + "outside/keep.dynamic"), "kept");
}

} // namespace
} // namespace zentova
