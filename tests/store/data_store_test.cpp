// The data folders: resolving codes to paths, working copies, the run's temporary folder and the
// small file helpers.
#include "store/data_store.h"

#include "common/date_time.h"
#include "common/exception.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace zentova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TScratchFolder;
using testing::WriteFileBytes;

// Members start in declaration order, so both paths are built from m_folder before m_store takes
// them. Moving m_store above them would hand it paths not yet set. Each test gets a fresh scratch
// folder, and with it a fresh store.
class DataStoreTest : public ::testing::Test {
protected:
    TScratchFolder m_folder;
    std::string m_programDir = m_folder.Path() + "program/";
    std::string m_tempBase = m_folder.Path() + "tmp/";
    TDataStore m_store{m_programDir, m_tempBase};
};

// The dynamic, static and subroutines folders all hang from the program folder, which keeps its
// trailing separator.
TEST_F(DataStoreTest, FoldersLieBesideTheProgram)
{
    EXPECT_EQ(m_store.ProgramDir(), m_programDir);
    EXPECT_EQ(m_store.DynamicDir(), m_programDir + "dynamic/");
    EXPECT_EQ(m_store.StaticDir(), m_programDir + "static/");
    EXPECT_EQ(m_store.SubRoutineDir(), m_programDir + "subroutines/");
    // A folder given without its separator gets one.
    TDataStore other(m_folder.Path() + "other", m_tempBase);
    EXPECT_EQ(other.ProgramDir(), m_folder.Path() + "other/");
}

// A code gets ".dynamic" added, and any folder part before it is dropped. A name ending in "2" or
// "2.dynamic", matched without regard to case, is a working copy and lands in the run's temporary
// folder. Other names, such as "report.xls" or "CFG2.dynamic.bak", stay in the dynamic folder as
// given.
TEST_F(DataStoreTest, DynCompatResolvesCodesAndNames)
{
    const std::string dynamic = m_store.DynamicDir();
    const std::string run = m_store.RunTempDir();
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"CFG", dynamic + "CFG.dynamic"},
        {"CFG2", run + "CFG2.dynamic"},
        {"SCN2", run + "SCN2.dynamic"},
        {"Cfg2.Dynamic", run + "Cfg2.Dynamic"},
        {"PDF2.DYNAMIC", run + "PDF2.DYNAMIC"},
        {"report.xls", dynamic + "report.xls"},
        {"x/CFG", dynamic + "CFG.dynamic"},
        {"/elsewhere/x/CFG2", run + "CFG2.dynamic"},
        {"a.b/CFG", dynamic + "CFG.dynamic"},
        {"CFG.", dynamic + "CFG..dynamic"},
        {"CFG2.dynamic.bak", dynamic + "CFG2.dynamic.bak"},
        // Only the first "2.dynamic" counts, and it must end the name.
        {"A2.dynamicB2.dynamic", dynamic + "A2.dynamicB2.dynamic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_store.DynCompat(c.name), c.path);
    }
}

// The dynamic folder was removed first, so its being there afterwards shows DynCompat made it; the
// file itself is only named, never made.
TEST_F(DataStoreTest, DynCompatMakesTheFolderButNotTheFile)
{
    fs::remove_all(m_store.DynamicDir());
    const std::string path = m_store.DynCompat("USR");
    EXPECT_TRUE(fs::is_directory(m_store.DynamicDir()));
    EXPECT_FALSE(fs::exists(path));
}

// The folder part "pictures/" is dropped and no extension is added, unlike DynCompat.
TEST_F(DataStoreTest, StatCompatTakesTheFileNamePart)
{
    EXPECT_EQ(m_store.StatCompat("pictures/SalesRes"), m_store.StaticDir() + "SalesRes");
    EXPECT_TRUE(fs::is_directory(m_store.StaticDir()));
}

// The literal is built with an explicit length of 8 so that its embedded zero byte is kept. The
// copy must then carry every byte, not stop at the first zero.
TEST_F(DataStoreTest, LogicalCopyFileSnapshotsAndReverts)
{
    const std::string scn = m_store.DynCompat("SCN");
    const std::string scn2 = m_store.DynCompat("SCN2");

    WriteFileBytes(scn, std::string("old\0data", 8));
    m_store.LogicalCopyFile("SCN", "SCN2");
    EXPECT_EQ(ReadFileBytes(scn2), std::string("old\0data", 8));

    // An edit lands in the real file; "Don't Save" copies the snapshot back over it.
    WriteFileBytes(scn, "edited and longer");
    m_store.LogicalCopyFile("SCN2", "SCN");
    EXPECT_EQ(ReadFileBytes(scn), std::string("old\0data", 8));

    // An empty source copies as an empty file.
    WriteFileBytes(scn, "");
    m_store.LogicalCopyFile("SCN", "SCN2");
    EXPECT_TRUE(fs::exists(scn2));
    EXPECT_EQ(fs::file_size(scn2), 0u);

    // A missing source leaves the target absent, with nothing reported.
    fs::remove(scn);
    WriteFileBytes(scn2, "stale");
    m_store.LogicalCopyFile("SCN", "SCN2");
    EXPECT_FALSE(fs::exists(scn2));
    EXPECT_FALSE(fs::exists(scn));
}

// The size is not a round number and each byte depends on its position, so a dropped, doubled or
// reordered stretch would change the copy.
TEST_F(DataStoreTest, LogicalCopyFileCopiesLargeFilesWhole)
{
    std::string content(300 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 31 + i / 251);
    WriteFileBytes(m_store.DynCompat("SDF"), content);
    m_store.LogicalCopyFile("SDF", "SDF2");
    EXPECT_EQ(ReadFileBytes(m_store.DynCompat("SDF2")), content);
}

// Touch makes an empty file only where none exists; an existing file keeps its bytes.
TEST_F(DataStoreTest, TouchCreatesOnlyMissingFiles)
{
    const std::string path = m_store.DynCompat("ERA");
    Touch(path);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);

    WriteFileBytes(path, "kept");
    Touch(path);
    EXPECT_EQ(ReadFileBytes(path), "kept");

    // Touch makes no missing folders: a path under folders that don't exist fails with
    // EInOutError.
    EXPECT_THROW(Touch(m_folder.Path() + "no/such/folder/ERB.dynamic"), EInOutError);
}

// SetExistCompatHook returns the hook it replaces, which is put back before the messages are
// checked. ExistCompat always returns the path it was given, and calls the hook only for a missing
// file or a folder.
TEST_F(DataStoreTest, ExistCompatTellsTheUserAboutMissingFiles)
{
    std::vector<std::string> shown;
    const TMessageHook previous = SetExistCompatHook([&](const std::string& text) { shown.push_back(text); });

    const std::string present = m_store.DynCompat("PAY");
    WriteFileBytes(present, "x");
    const std::string missing = m_store.DynCompat("report.xls");
    EXPECT_EQ(ExistCompat(present), present);
    EXPECT_EQ(ExistCompat(missing), missing);
    // A folder is not a file.
    EXPECT_EQ(ExistCompat(m_store.DynamicDir()), m_store.DynamicDir());

    SetExistCompatHook(previous);
    EXPECT_EQ(shown, (std::vector<std::string>{"File: " + missing + " does not exist.",
                                               "File: " + m_store.DynamicDir() + " does not exist."}));
}

// The folder is the base, then "ZENTOVACC" (9 characters), then an alphanumeric user part, then
// '/'. The substr skips those 9 characters and leaves out the final slash. Only the owner may use
// it (mode 0700).
TEST_F(DataStoreTest, TheRunTemporaryFolderIsPerUserAndUnique)
{
    const std::string folder = m_store.TempFolder();
    ASSERT_EQ(folder.rfind(m_tempBase + "ZENTOVACC", 0), 0u) << folder;
    ASSERT_EQ(folder.back(), '/');
    for (char c : folder.substr(m_tempBase.size() + 9, folder.size() - m_tempBase.size() - 10))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << folder;
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Two runs at the same moment get different folders, both made.
    TFixedClock clock(45000.5);
    TDataStore first(m_programDir, m_tempBase);
    TDataStore second(m_programDir, m_tempBase);
    const std::string extra = first.GenerateUnusedTempDir();
    for (const std::string& dir : {first.RunTempDir(), second.RunTempDir(), extra}) {
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
        EXPECT_EQ(dir.rfind(folder, 0), 0u) << dir;
        EXPECT_EQ(dir.size(), folder.size() + 33) << dir;
    }
    EXPECT_NE(first.RunTempDir(), second.RunTempDir());
    EXPECT_NE(first.RunTempDir(), extra);
}

// The first 16 hex digits of the name hold the 8 bytes of the date-time double. They are printed
// as a 32-bit and two 16-bit numbers, each with its high byte first. So byte 0 sits at characters
// 6-7 and byte 3 at characters 0-1. Putting them back in order must give back exactly 45123.625.
TEST_F(DataStoreTest, TheFolderNameStartsWithTheDateTime)
{
    const TDateTime now = 45123.625;
    TFixedClock clock(now);
    const std::string name = m_store.GenerateUnusedTempDir().substr(m_store.TempFolder().size(), 32);
    ASSERT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;

    // The printed order: a 32-bit and two 16-bit little-endian numbers, then single bytes.
    unsigned char bytes[8];
    const auto hexByte = [&](std::size_t at) { return static_cast<unsigned char>(std::stoul(name.substr(at, 2), nullptr, 16)); };
    const std::size_t positions[8] = {6, 4, 2, 0, 10, 8, 14, 12};
    for (int i = 0; i < 8; ++i)
        bytes[i] = hexByte(positions[i]);
    double decoded;
    std::memcpy(&decoded, bytes, sizeof decoded);
    EXPECT_EQ(decoded, now);
}

// Destroying a store removes its run folder with everything in it, nested folders included. The
// fixture's own store keeps its folder.
TEST_F(DataStoreTest, TheRunTemporaryFolderGoesAtTheEnd)
{
    std::string run;
    {
        TDataStore store(m_programDir, m_tempBase);
        run = store.RunTempDir();
        WriteFileBytes(store.DynCompat("CFG2"), "working copy");
        fs::create_directories(run + "scratch/inner");
    }
    EXPECT_FALSE(fs::exists(run));
    EXPECT_TRUE(fs::is_directory(m_store.RunTempDir()));
}

// The probe's temporary folder is ".../shared/ZENTOVACC<user>/". Skipping the 7 characters of
// "shared/" leaves "ZENTOVACC<user>/", and a link under "linked" is planted at that name without
// its slash. Both bases must then fall back to "temp/" plus that user part inside the program
// folder.
TEST_F(DataStoreTest, TheTemporaryFolderFallsBackBesideTheProgram)
{
    // A base that cannot hold folders (a plain file), and a per-user folder planted as a link
    // to somewhere else: both give way to the program's own "temp" folder.
    WriteFileBytes(m_folder.Path() + "plain", "");
    fs::create_directories(m_folder.Path() + "shared");
    fs::create_directories(m_folder.Path() + "planted");
    fs::create_directories(m_folder.Path() + "linked");
    TDataStore probe(m_programDir, m_folder.Path() + "shared");
    const std::string userPart = probe.TempFolder().substr(m_folder.Path().size() + 7);
    fs::create_directory_symlink(m_folder.Path() + "planted", m_folder.Path() + "linked/" + userPart.substr(0, userPart.size() - 1));

    for (const std::string& base : {m_folder.Path() + "plain", m_folder.Path() + "linked"}) {
        SCOPED_TRACE(base);
        TDataStore store(m_programDir, base);
        EXPECT_EQ(store.TempFolder(), m_programDir + "temp/" + userPart);
        EXPECT_TRUE(fs::is_directory(store.RunTempDir()));
    }
}

// The program folder and the base both lie under a plain file, so neither the base nor the
// fallback can hold a folder. Construction throws EInOutError with exactly this text.
TEST_F(DataStoreTest, NoTemporaryFolderIsAFailure)
{
    WriteFileBytes(m_folder.Path() + "plain", "");
    try {
        TDataStore store(m_folder.Path() + "plain/program", m_folder.Path() + "plain");
        FAIL() << "made " << store.RunTempDir();
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "Failed to allocate tempory directory. :/");
    }
}

// SetCurrent installs the store that the free functions use. Once that store is destroyed,
// Current() throws std::logic_error, so no destroyed store stays installed.
TEST_F(DataStoreTest, FreeFunctionsUseTheInstalledStore)
{
    {
        TDataStore store(m_programDir, m_tempBase);
        TDataStore::SetCurrent(&store);
        EXPECT_EQ(DynCompat("CFG2"), store.RunTempDir() + "CFG2.dynamic");
        EXPECT_EQ(StatCompat("AdminRes"), store.StaticDir() + "AdminRes");
        EXPECT_EQ(DynamicDir(), store.DynamicDir());
        EXPECT_EQ(StaticDir(), store.StaticDir());
        EXPECT_EQ(SubRoutineDir(), store.SubRoutineDir());
        WriteFileBytes(DynCompat("USR"), "users");
        LogicalCopyFile("USR", "USR2");
        EXPECT_EQ(ReadFileBytes(store.DynCompat("USR2")), "users");
    }
    EXPECT_THROW(TDataStore::Current(), std::logic_error);
}

// On Linux "/proc/self/exe" is a link to the running executable, so its parent folder must equal
// the program folder.
TEST(DataStoreProgramTest, TheRunningProgramsFoldersLieBesideItsExecutable)
{
    const auto store = TDataStore::ForRunningProgram();
    EXPECT_EQ(store->ProgramDir(), fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

} // namespace
} // namespace zentova
