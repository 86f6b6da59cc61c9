// The extractor program itself, carrying a program: it checks its own file, unpacks, starts the
// carried program with its own path and ends; a damaged file runs nothing.
#include "unpack/self_extracting_file.h"
#include "unpack_fixtures.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

const std::string kExtractor = std::string(ZENTOVA_DIST_DIR) + "/extractor";

// `ending` closes the carried program's script (its exit status).
std::string CarrierOfTheRealExtractor(const std::string& outFolder, const std::string& ending = "")
{
    TCarrierContents contents;
    contents.caption = "Installing Zentova";
    contents.files = {{"Installer.refc", std::string(5000, 'c'), TPackMethod::Compressed},
                      {"installer", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + outFolder +
                                        "/args'\nls > '" + outFolder + "/files'\n" + ending,
                       TPackMethod::Stored}};
    contents.mainFile = "installer";
    contents.passOwnPath = TPassOwnPath::Yes;
    return BuildCarrier(ReadAll(kExtractor), contents);
}

// The per-user temporary folders under `tempBase` (Qt may keep a runtime folder of its own there).
int UserFolders(const std::string& tempBase)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(tempBase))
        count += entry.path().filename().string().rfind("ZENTOVACC", 0) == 0;
    return count;
}

TEST(ExtractorProgram, RunsTheCarriedProgramWithItsOwnPath)
{
    TTestFolder folder;
    fs::create_directory(folder / "out");
    fs::create_directory(folder / "tmp");
    const std::string setup = folder / "Setup Zentova";
    WriteAll(setup, CarrierOfTheRealExtractor(folder / "out"));
    fs::permissions(setup, fs::perms::owner_all);

    const int code = RunProgram(setup, {}, {{"QT_QPA_PLATFORM", "offscreen"}, {"TMPDIR", folder / "tmp"}},
                                folder / "errors");
    EXPECT_EQ(code, 0) << ReadAll(folder / "errors");
    EXPECT_EQ(ReadAll(folder / "out/args"), "1\n" + setup + "\n");
    EXPECT_EQ(ReadAll(folder / "out/files"), "Installer.refc\ninstaller\n");
    EXPECT_NE(ReadAll(setup + ".log.txt").find(" :: End of Log\n"), std::string::npos);
    // Only the per-user folder is left, empty.
    ASSERT_EQ(UserFolders(folder / "tmp"), 1);
    for (const auto& userFolder : fs::directory_iterator(folder / "tmp"))
        if (userFolder.path().filename().string().rfind("ZENTOVACC", 0) == 0) {
            EXPECT_TRUE(fs::is_empty(userFolder.path())) << userFolder.path();
        }
}

// The carried installer's failure is the setup file's failure: its exit code is passed on, and
// a program killed before it finished is a failure too.
TEST(ExtractorProgram, EndsWithTheCarriedProgramsExitStatus)
{
    const struct {
        const char* ending;
        int code;
        const char* message;
    } cases[] = {
        {"exit 0\n", 0, ""},
        {"echo refused >&2\nexit 1\n", 1, "refused"},
        {"exit 2\n", 2, ""},
        {"kill -9 $$\n", 1, "The program installer was ended before it finished."},
    };
    for (const auto& c : cases) {
        TTestFolder folder;
        fs::create_directory(folder / "out");
        fs::create_directory(folder / "tmp");
        const std::string setup = folder / "setup";
        WriteAll(setup, CarrierOfTheRealExtractor(folder / "out", c.ending));
        fs::permissions(setup, fs::perms::owner_all);
        const int code = RunProgram(setup, {}, {{"QT_QPA_PLATFORM", "offscreen"}, {"TMPDIR", folder / "tmp"}},
                                    folder / "errors");
        EXPECT_EQ(code, c.code) << c.ending << ReadAll(folder / "errors");
        EXPECT_NE(ReadAll(folder / "errors").find(c.message), std::string::npos) << ReadAll(folder / "errors");
        EXPECT_TRUE(fs::exists(folder / "out/args")) << c.ending;
    }
}

TEST(ExtractorProgram, ADamagedFileUnpacksAndRunsNothing)
{
    TTestFolder folder;
    fs::create_directory(folder / "out");
    fs::create_directory(folder / "tmp");
    const std::string setup = folder / "setup";
    std::string bytes = CarrierOfTheRealExtractor(folder / "out");
    bytes[bytes.size() - 1279] = 'i'; // "Installing" becomes "installing"
    WriteAll(setup, bytes);
    fs::permissions(setup, fs::perms::owner_all);

    const int code = RunProgram(setup, {}, {{"QT_QPA_PLATFORM", "offscreen"}, {"TMPDIR", folder / "tmp"}},
                                folder / "errors");
    EXPECT_NE(code, 0);
    EXPECT_NE(ReadAll(folder / "errors").find("Extraction Failed: This file is corrupt."), std::string::npos)
        << ReadAll(folder / "errors");
    EXPECT_FALSE(fs::exists(folder / "out/args"));
    EXPECT_FALSE(fs::exists(setup + ".log.txt"));
    EXPECT_EQ(UserFolders(folder / "tmp"), 0);
}

} // namespace
} // namespace zentova
