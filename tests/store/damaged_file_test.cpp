// Damaged data files: the whole original kept beside the file (never twice the same bytes), the
// staff told through the reporter (texts found before it is installed wait for it), reading past
// damage to the next record that reads, and the clean-up of temporary files of killed saves.
#include "store/damaged_file.h"

#include "scratch_folder.h"
#include "store/file_channel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentova {
namespace {

using testing::ReadFileBytes;
using testing::TScratchFolder;
using testing::WriteFileBytes;

namespace fs = std::filesystem;

class DamagedFileTest : public ::testing::Test {
protected:
    DamagedFileTest() { SetDamageReporter([this](const std::string& text) { told.push_back(text); }); }
    ~DamagedFileTest() override { SetDamageReporter({}); }

    std::string File() const { return m_folder.Path() + "SCN.dynamic"; }

    std::vector<std::string> told;
    TScratchFolder m_folder;
};

TEST_F(DamagedFileTest, CopiesAreNumberedAndTheSameBytesAreKeptOnce)
{
    WriteFileBytes(File(), "first");
    EXPECT_EQ(KeepDamagedCopy(File()), File() + ".damaged");
    EXPECT_EQ(KeepDamagedCopy(File()), File() + ".damaged");
    WriteFileBytes(File(), "second");
    EXPECT_EQ(KeepDamagedCopy(File()), File() + ".damaged2");
    EXPECT_EQ(KeepDamagedCopy(File(), "unconverted"), File() + ".unconverted");
    EXPECT_EQ(ReadFileBytes(File() + ".damaged"), "first");
    EXPECT_EQ(ReadFileBytes(File() + ".damaged2"), "second");
    EXPECT_EQ(ReadFileBytes(File()), "second");

    EXPECT_EQ(MoveDamagedFile(File()), File() + ".damaged3");
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(ReadFileBytes(File() + ".damaged3"), "second");
}

TEST_F(DamagedFileTest, ReportsNameTheFileTheOffsetAndTheCopyAndWaitForTheReporter)
{
    WriteFileBytes(File(), "bytes");
    EXPECT_EQ(ReportDamagedFile(File(), 17, "Go on."), File() + ".damaged");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "The data file \"" + File() + "\" is damaged at byte 17. A copy of the whole file is kept as \"" +
                           File() + ".damaged\". Go on.");

    SetDamageReporter({});
    TellDamage("while starting");
    EXPECT_EQ(told.size(), 1u);
    SetDamageReporter([this](const std::string& text) { told.push_back(text); });
    EXPECT_EQ(told.back(), "while starting");
}

// Records here are a length byte and that many bytes; a length of 0 never reads.
TEST_F(DamagedFileTest, ScanningGoesOnAtTheNextRecordThatReadsInAChain)
{
    const std::string bytes = std::string("\x02" "ab" "\x03" "cde" "\x00" "\x01" "x" "\x01" "y" "\x01" "z", 14);
    const TParseAt parse = [&](std::uint64_t at) -> std::uint64_t {
        const auto length = static_cast<unsigned char>(bytes[at]);
        return length == 0 || at + 1 + length > bytes.size() ? 0 : at + 1 + length;
    };
    const TRecordScan scan = ScanRecords(0, bytes.size(), parse, parse);
    ASSERT_EQ(scan.records.size(), 5u);
    EXPECT_EQ(scan.records[2].start, 8u);
    ASSERT_EQ(scan.damaged.size(), 1u);
    EXPECT_EQ(scan.damaged[0].start, 7u);
    EXPECT_EQ(scan.damaged[0].end, 8u);

    // A length that runs past the end leaves nothing to go on with.
    const std::string cut = std::string("\x02" "ab" "\x09" "cd", 6);
    const TParseAt parseCut = [&](std::uint64_t at) -> std::uint64_t {
        const auto length = static_cast<unsigned char>(cut[at]);
        return length == 0 || at + 1 + length > cut.size() ? 0 : at + 1 + length;
    };
    const TRecordScan cutScan = ScanRecords(0, cut.size(), parseCut, parseCut);
    EXPECT_EQ(cutScan.records.size(), 1u);
    ASSERT_EQ(cutScan.damaged.size(), 1u);
    EXPECT_EQ(cutScan.damaged[0].start, 3u);
    EXPECT_EQ(cutScan.damaged[0].end, 6u);
}

TEST_F(DamagedFileTest, OnlyTemporaryFilesOfSavesThatNoLongerRunAreRemoved)
{
    const std::string folder = m_folder.Path();
    WriteFileBytes(folder + "SCN.dynamic.~0a1b2c3d", "killed");
    WriteFileBytes(folder + "SCN.dynamic", "data");
    WriteFileBytes(folder + "SCN.dynamic.~notours", "other");
    WriteFileBytes(folder + "SCN.dynamic.damaged", "copy");

    // A save of another instance in progress holds the lock on its temporary file.
    TFileChannel running;
    running.OpenRewrite(folder + "DAT.dynamic");
    std::string runningTemp;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("DAT.dynamic.~", 0) == 0)
            runningTemp = entry.path().string();
    ASSERT_FALSE(runningTemp.empty());

    EXPECT_EQ(RemoveLeftoverSaves(folder), (std::vector<std::string>{folder + "SCN.dynamic.~0a1b2c3d"}));
    EXPECT_TRUE(fs::exists(runningTemp));
    EXPECT_TRUE(fs::exists(folder + "SCN.dynamic"));
    EXPECT_TRUE(fs::exists(folder + "SCN.dynamic.~notours"));
    EXPECT_TRUE(fs::exists(folder + "SCN.dynamic.damaged"));
    running.Write("x", 1);
    running.Close();
    EXPECT_EQ(ReadFileBytes(folder + "DAT.dynamic"), "x");
}

// A data file this login may not read (left by another login with its own permissions) is set
// aside whole and named, so that the start goes on without it; a readable file stays. Run as
// root, the check runs in a child that has become an ordinary login.
TEST_F(DamagedFileTest, ADataFileThisLoginMayNotReadIsSetAsideWholeAndNamed)
{
    const std::string folder = m_folder.Path();
    WriteFileBytes(folder + "USR.dynamic", "the users");
    WriteFileBytes(folder + "CFG.dynamic", "the settings");
    fs::permissions(folder, fs::perms::all);
    fs::permissions(folder + "USR.dynamic", fs::perms::none);
    const std::string expected = "The data file \"" + folder + "USR.dynamic\" cannot be read by this login " +
                                 "(Permission denied), so the program cannot use it. It was put aside as \"" +
                                 folder + "USR.dynamic.damaged\" and the program starts without it.";
    if (::geteuid() != 0) {
        EXPECT_EQ(SetAsideIrregularDataFiles(folder), std::vector<std::string>{expected});
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool ordinary = ::setgid(4242) == 0 && ::setuid(4242) == 0;
            ::_exit(!ordinary ? 2 : SetAsideIrregularDataFiles(folder) == std::vector<std::string>{expected} ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2)
            GTEST_SKIP() << "cannot become an ordinary login here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the texts told differ from: " << expected;
    }
    EXPECT_FALSE(fs::exists(folder + "USR.dynamic"));
    fs::permissions(folder + "USR.dynamic.damaged", fs::perms::owner_read);
    EXPECT_EQ(ReadFileBytes(folder + "USR.dynamic.damaged"), "the users");
    EXPECT_EQ(ReadFileBytes(folder + "CFG.dynamic"), "the settings");
}

} // namespace
} // namespace zentova
