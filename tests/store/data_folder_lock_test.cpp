// One data folder, one owner: the lock a server or standalone terminal takes on its data folder,
// who a second one is told holds it, and a lock whose holder is gone taken over.
#include "store/data_folder_lock.h"

#include "other_login.h"
#include "scratch_folder.h"
#include "store/damaged_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TScratchFolder;
using testing::WriteFileBytes;

std::string LoginName()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? entry->pw_name : "number " + std::to_string(::geteuid());
}

TEST(DataFolderLockTest, ASecondOwnerIsRefusedWithWhoHoldsItUntilTheFirstHasGone)
{
    TScratchFolder folder;
    TDataFolderLock first(folder.Path());
    ASSERT_EQ(first.Take(), TDataFolderLock::TResult::Taken);
    EXPECT_TRUE(first.Held());

    // Another open of the folder (another terminal of this machine) is refused, told who holds it.
    TDataFolderLock second(folder.Path());
    EXPECT_EQ(second.Take(), TDataFolderLock::TResult::HeldByAnother);
    EXPECT_FALSE(second.Held());
    const std::string holder = second.Holder();
    EXPECT_EQ(holder.rfind("the login " + LoginName() + " on the machine ", 0), 0u) << holder;
    EXPECT_NE(holder.find("(process " + std::to_string(::getpid()) + "), since "), std::string::npos) << holder;
    const std::string text = DataFolderRefusalText(folder.Path(), holder);
    EXPECT_NE(text.find(holder), std::string::npos);
    EXPECT_NE(text.find("start it as a client terminal"), std::string::npos) << text;

    // Released (the program started again), the folder is free.
    first.Release();
    EXPECT_EQ(second.Take(), TDataFolderLock::TResult::Taken);
    second.Release();

    // A holder that was killed leaves the lock free: the next start takes it over.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        TDataFolderLock held(folder.Path());
        const char taken = held.Take() == TDataFolderLock::TResult::Taken ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        for (;;)
            ::pause();
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(taken, 'y');
    TDataFolderLock waiting(folder.Path());
    EXPECT_EQ(waiting.Take(), TDataFolderLock::TResult::HeldByAnother);
    EXPECT_NE(waiting.Holder().find("(process " + std::to_string(killed) + ")"), std::string::npos)
        << waiting.Holder();
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    EXPECT_EQ(waiting.Take(), TDataFolderLock::TResult::Taken);
    EXPECT_NE(ReadFileBytes(folder.Path() + kDataFolderLockFile).find("\t" + std::to_string(::getpid()) + "\t"),
              std::string::npos);
}

// Two logins of the shop's group on one shared folder: the second is refused, and is told the
// first login's name.
TEST(DataFolderLockTest, AnotherLoginOnTheSameFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "other logins can only be become by root";
    TScratchFolder folder;
    fs::permissions(folder.Path(), fs::perms::all);
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const uid_t firstLogin = testing::ThrowawayLogin(1);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        if (::setgid(firstLogin) != 0 || ::setuid(firstLogin) != 0)
            ::_exit(2);
        TDataFolderLock held(folder.Path());
        const char taken = held.Take() == TDataFolderLock::TResult::Taken ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        char end = 0;
        (void)!::read(done[0], &end, 1);
        ::_exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 'y');
    const auto second = testing::RunAsLogin(testing::ThrowawayLogin(2), [&] {
        TDataFolderLock lock(folder.Path());
        return lock.Take() == TDataFolderLock::TResult::HeldByAnother &&
               lock.Holder().rfind("the login number " + std::to_string(firstLogin) + " on the machine ", 0) == 0;
    });
    (void)!::write(done[1], "x", 1);
    ::waitpid(first, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    EXPECT_EQ(second, testing::TLoginRun::Passed);
}

// A link planted at the lock file's name is moved aside, never followed, and told; the lock is
// then taken on a file of the folder's own.
TEST(DataFolderLockTest, ALinkAtTheLockFileIsMovedAsideNotFollowed)
{
    TScratchFolder folder;
    const std::string outside = folder.Path() + "outside";
    fs::create_directories(folder.Path() + "dynamic");
    const std::string data = folder.Path() + "dynamic/";
    WriteFileBytes(outside, "not ours");
    fs::create_symlink(outside, data + kDataFolderLockFile);
    std::vector<std::string> told;
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    TDataFolderLock lock(data);
    EXPECT_EQ(lock.Take(), TDataFolderLock::TResult::Taken);
    SetDamageReporter({});
    EXPECT_EQ(ReadFileBytes(outside), "not ours");
    EXPECT_TRUE(fs::is_symlink(data + kDataFolderLockFile + ".damaged"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data + kDataFolderLockFile)));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("it is a link"), std::string::npos) << told[0];
}

} // namespace
} // namespace zentova
