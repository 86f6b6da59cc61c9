// Damaged data files: the whole original kept beside the file (never twice the same bytes), the
// staff told through the reporter (texts found before it is installed wait for it), reading past
// damage to the next record that reads, and the clean-up of temporary files of killed saves.
#include "store/damaged_file.h"

#include "common/exception.h"
#include "other_login.h"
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

// The start-up check: a link is never data, whatever its name or what it names (a file, a
// folder, nothing), and neither is a second name of a file elsewhere; both are moved aside by
// their own names with the folders and devices, and told. What they name is never touched.
TEST_F(DamagedFileTest, AtStartLinksAndEntriesThatAreNoFilesAreMovedAsideAndTold)
{
    const std::string folder = m_folder.Path() + "dynamic/";
    const std::string outside = m_folder.Path() + "outside";
    fs::create_directories(folder);
    WriteFileBytes(outside, "another login's secret");
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
    WriteFileBytes(folder + "PAY.dynamic", "payment types");
    fs::create_symlink(outside, folder + "SCN.dynamic");
    fs::create_symlink(outside, folder + "DAT.dynamic.tail");
    fs::create_symlink(m_folder.Path(), folder + "backups");
    fs::create_symlink(m_folder.Path() + "nothing", folder + "NSC.dynamic");
    fs::create_hard_link(outside, folder + "PER.dynamic");
    fs::create_directories(folder + "SDF.dynamic");
    // Set aside by an earlier start: not moved again.
    fs::create_symlink(outside, folder + "MSR.dynamic.damaged");

    const auto moved = [&](const std::string& name, const std::string& start, const std::string& kind) {
        return start + " \"" + folder + name + "\" " + kind + ". It was put aside as \"" + folder + name +
               ".damaged\" and the program starts without it.";
    };
    const std::string link = "of the data folder is a link to another place, and the program never reads or writes "
                             "through a link";
    const std::vector<std::string> expected = {
        moved("DAT.dynamic.tail", "The entry", link),
        moved("NSC.dynamic", "The data file", link),
        moved("PER.dynamic", "The data file",
              "of the data folder is a second name (a hard link) of a file elsewhere, and the program never reads or "
              "writes through a link"),
        moved("SCN.dynamic", "The data file", link),
        moved("SDF.dynamic", "The data file", "is a folder, not a file, so it can be neither read nor saved"),
        moved("backups", "The entry", link),
    };
    EXPECT_EQ(SetAsideIrregularDataFiles(folder), expected);
    EXPECT_EQ(told, expected);
    for (const char* name : {"SCN.dynamic", "DAT.dynamic.tail", "backups", "NSC.dynamic"})
        EXPECT_TRUE(fs::is_symlink(folder + name + std::string(".damaged"))) << name;
    EXPECT_TRUE(fs::is_symlink(folder + "MSR.dynamic.damaged"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "MSR.dynamic.damaged.damaged")));
    EXPECT_EQ(ReadFileBytes(outside), "another login's secret");
    EXPECT_EQ(fs::status(outside).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFileBytes(folder + "PAY.dynamic"), "payment types");
}

// A data file this login may not read (left by another login with its own permissions) is not
// damaged: set aside, its counter would start again and its records would be lost. It stays in
// place, unread and never saved over, and the staff read whose it is and what to do. A file
// this login may read but not change is named at the start too, not found at a payment. Run as
// root, the check runs in a child that has become an ordinary login.
TEST_F(DamagedFileTest, ADataFileThisLoginMayNotUseStaysInPlaceAndIsNamedWithWhatToDo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the files of another login can only be made by root";
    const std::string folder = m_folder.Path();
    WriteFileBytes(folder + "DAT.dynamic", "the sales");
    WriteFileBytes(folder + "CFG.dynamic", "the settings");
    WriteFileBytes(folder + "PAY.dynamic", "payment types");
    fs::permissions(folder, fs::perms::all);
    fs::permissions(folder + "DAT.dynamic", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(folder + "CFG.dynamic", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                fs::perms::others_read);
    fs::permissions(folder + "PAY.dynamic", fs::perms::all);
    const std::string sales = folder + "DAT.dynamic";
    const std::string settings = folder + "CFG.dynamic";
    const auto result = testing::RunAsLogin(testing::ThrowawayLogin(0), [&] {
        const std::vector<std::string> texts = SetAsideIrregularDataFiles(folder);
        const auto has = [](const std::string& text, const std::string& part) {
            return text.find(part) != std::string::npos;
        };
        bool writeRefused = false;
        try {
            TFileChannel file;
            file.OpenAppend(sales);
        } catch (const EInOutError&) {
            writeRefused = true;
        }
        return texts.size() == 2 && texts[0].rfind("The data file \"" + settings + "\" can be read but not changed", 0) == 0 &&
               has(texts[0], "mode 0644") && has(texts[0], "chmod 660 \"" + settings + "\"") &&
               texts[1].rfind("The data file \"" + sales + "\" cannot be read by this login", 0) == 0 &&
               has(texts[1], "it belongs to the login root") && has(texts[1], "mode 0600") &&
               has(texts[1], "chmod 660 \"" + sales + "\"") && has(texts[1], "it is left where it is") &&
               IsDataFileLeftAlone(sales) && !DataFileExists(sales) && writeRefused;
    });
    if (result == testing::TLoginRun::NoLogin)
        GTEST_SKIP() << "cannot become an ordinary login here";
    EXPECT_EQ(result, testing::TLoginRun::Passed);
    // Nothing was moved or copied: the sales stay where the next start with the rights finds them.
    EXPECT_EQ(ReadFileBytes(sales), "the sales");
    EXPECT_EQ(ReadFileBytes(settings), "the settings");
    EXPECT_FALSE(fs::exists(sales + ".damaged"));
    EXPECT_FALSE(fs::exists(settings + ".damaged"));
}

} // namespace
} // namespace zentova
