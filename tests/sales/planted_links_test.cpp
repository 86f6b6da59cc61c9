// Links planted in a shared data folder by another login of the shop's group: whatever name a
// link takes (the sales file, its tail hint, the settings, a marker, a backup's source or root,
// a damaged copy, a temporary file, the folder's lock), nothing it names is written, truncated,
// read or copied, and the staff are told. Run by this login against its own file, and as root
// also by a throwaway login against that login's own file.
#include "common/backup.h"
#include "sales/transaction_file.h"
#include "sales/transaction_tail.h"
#include "sales_store.h"
#include "../store/other_login.h"
#include "store/damaged_file.h"
#include "store/data_folder_lock.h"
#include "store/data_store.h"
#include "store/file_channel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TSalesStore;
using testing::WriteFileBytes;

const std::string kSecret = "the secret of a login outside the shop";

transrec Sale(std::uint32_t number)
{
    transrec record;
    record.number = number;
    record.dateTime = 45000.5;
    record.menuVersion = 3;
    record.user = "Ben";
    record.order.lines = {{2, 5, 0, {{1.0, 0.5}}}};
    record.paymentType = "Cash";
    return record;
}

struct TPlantedLink {
    const char* what;
    // The name the link takes in the data folder.
    std::string name;
    // What the program does that would go through it.
    std::function<void()> act;
    // What the staff are told about, when not the link itself.
    std::string toldAbout = {};
};

std::vector<TPlantedLink> Cases()
{
    const auto rewrite = [](const std::string& code) {
        TFileChannel file;
        file.OpenRewrite(DynCompat(code));
        file.Write("new settings", 12);
        file.Close();
    };
    return {
        {"the tail hint of a sale", "DAT.dynamic.tail",
         [] {
             AddTransDirect(Sale(1), "DAT", 1);
             ReadTransTail(DynCompat("DAT"));
         }},
        {"the sales file a sale appends to", "DAT.dynamic", [] { AddTransDirect(Sale(1), "DAT", 1); }},
        {"the settings saved", "CFG.dynamic", [&] { rewrite("CFG"); }},
        {"a marker touched", "ERA.dynamic", [] { Touch(DynCompat("ERA")); }},
        {"a backup's source", "steal.dynamic", [] { IncrementalBackup(5, DynamicDir()); }},
        {"the backup root", "backups", [] { IncrementalBackup(5, DynamicDir()); }},
        {"a damaged file's copy", "SCN.dynamic.damaged",
         [] {
             WriteFileBytes(DynCompat("SCN"), "damaged stock");
             ReportDamagedFile(DynCompat("SCN"), 3, "The stock goes on.");
         },
         // A name of a copy kept aside is never used again; the staff read where the copy is.
         "SCN.dynamic.damaged2"},
        {"a damaged file itself", "SCN.dynamic", [] { ReportDamagedFile(DynCompat("SCN"), 0, "The stock goes on."); }},
        {"a temporary file of a save", "CFG.dynamic.~0a1b2c3d", [] { RemoveLeftoverSaves(DynamicDir()); }},
        {"the data folder's lock", kDataFolderLockFile,
         [] {
             TDataFolderLock lock(DynamicDir());
             lock.Take();
         }},
    };
}

// Every regular file under the folder (links are not followed) that holds the secret.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& secret)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_symlink() && entry.is_regular_file() &&
            ReadFileBytes(entry.path().string()).find(secret) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

// Plants the link, lets the program act, then starts the check of a new start; true when the
// staff were told about the planted entry by then.
bool ActAndTell(const TPlantedLink& planted, const std::string& target)
{
    const std::string at = DynamicDir() + planted.name;
    fs::create_symlink(target, at);
    std::vector<std::string> told;
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    try {
        planted.act();
    } catch (const std::exception&) {
        // Refused: that is what a link there gets.
    }
    try {
        SetAsideIrregularDataFiles(DynamicDir());
    } catch (const std::exception&) {
    }
    SetDamageReporter({});
    ClearDataFilesLeftAlone();
    const std::string about = DynamicDir() + (planted.toldAbout.empty() ? planted.name : planted.toldAbout);
    for (const std::string& text : told)
        if (text.find("\"" + about + "\"") != std::string::npos)
            return true;
    return false;
}

struct TTarget {
    std::string path;
    struct stat before {};
};

TTarget MakeTarget(const std::string& path, uid_t owner)
{
    WriteFileBytes(path, kSecret);
    ::chmod(path.c_str(), 0600);
    if (owner != ::geteuid()) {
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    }
    TTarget target{path, {}};
    ::stat(path.c_str(), &target.before);
    return target;
}

void ExpectUntouched(const TTarget& target, const std::string& dataFolder)
{
    struct stat after {};
    ASSERT_EQ(::stat(target.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, target.before.st_size);
    EXPECT_EQ(after.st_mode, target.before.st_mode);
    EXPECT_EQ(after.st_uid, target.before.st_uid);
    EXPECT_EQ(after.st_mtim.tv_sec, target.before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, target.before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadFileBytes(target.path), kSecret);
    EXPECT_EQ(FilesHolding(dataFolder, kSecret), std::vector<std::string>{}) << "read into the data folder";
}

TEST(PlantedLinksTest, NothingALinkNamesIsWrittenReadOrCopiedAndTheStaffAreTold)
{
    bool otherLoginSkipped = false;
    for (const TPlantedLink& planted : Cases()) {
        SCOPED_TRACE(planted.what);
        // This login's own file (root's, where the tests run as root).
        {
            TSalesStore store;
            fs::create_directories(DynamicDir());
            const std::string home = fs::path(DynamicDir()).parent_path().parent_path().parent_path().string() + "/";
            const TTarget target = MakeTarget(home + "own-file", ::geteuid());
            EXPECT_TRUE(ActAndTell(planted, target.path)) << "the staff were not told";
            ExpectUntouched(target, DynamicDir());
        }
        // A throwaway login selling with a link to its own file, planted by another login.
        if (::geteuid() != 0 || otherLoginSkipped)
            continue;
        TSalesStore store;
        fs::create_directories(DynamicDir());
        const std::string scratch = fs::path(DynamicDir()).parent_path().parent_path().parent_path().string();
        fs::permissions(scratch, fs::perms::all);
        fs::permissions(fs::path(DynamicDir()).parent_path().parent_path(), fs::perms::all);
        fs::permissions(DynamicDir(), fs::perms::all);
        const uid_t login = testing::ThrowawayLogin(3);
        const TTarget target = MakeTarget(scratch + "/login-file", login);
        const auto run = testing::RunAsLogin(login, [&] { return ActAndTell(planted, target.path); });
        if (run == testing::TLoginRun::NoLogin) {
            otherLoginSkipped = true;
            continue;
        }
        EXPECT_EQ(run, testing::TLoginRun::Passed) << "the staff were not told";
        ExpectUntouched(target, DynamicDir());
    }
    if (::geteuid() != 0 || otherLoginSkipped)
        GTEST_SKIP() << "only this login's own file was tried: other logins can only be become by root";
}

} // namespace
} // namespace zentova
