// Copying the package into the destination: every entry lands in its place, an upgrade
// rewrites the program's files and keeps the rest, and names that would lead out of the
// destination are refused before anything is written.
#include "common/refc_container.h"
#include "installer/install_thread.h"
#include "installer_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zentova {
namespace {

std::vector<int> Copy(const std::string& package, const std::string& destination)
{
    std::vector<int> progress;
    CopyPackage(package, destination, [&](int percent) { progress.push_back(percent); }, [] { return false; });
    return progress;
}

TEST(CopyPackageTest, EveryEntryLandsInItsFolderAndProgramsCanRun)
{
    TTestFolder folder;
    TInstallerFixture fixture;
    fixture.WriteTo(folder.Path());
    const std::string destination = folder / "opt/Marvento/Zentova/";
    EXPECT_EQ(Copy(folder / "PackageData.refc", destination), (std::vector<int>{0, 33, 67, 100}));
    EXPECT_EQ(ReadFileBytes(destination + "Zentova"), ProgramWithVersion("2.0.0.0"));
    EXPECT_EQ(ReadFileBytes(destination + "static/LoadingRes.refc"), "pictures");
    EXPECT_EQ(ReadFileBytes(destination + "subroutines/wmsend"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(::access((destination + "Zentova").c_str(), X_OK), 0);
    EXPECT_EQ(::access((destination + "subroutines/wmsend").c_str(), X_OK), 0);
    EXPECT_NE(::access((destination + "static/LoadingRes.refc").c_str(), X_OK), 0);
}

TEST(CopyPackageTest, UpgradeRewritesEveryFileAndKeepsTheData)
{
    TTestFolder folder;
    TInstallerFixture fixture;
    fixture.WriteTo(folder.Path());
    const std::string destination = folder / "pos/";
    WriteAll(destination + "Zentova", ProgramWithVersion("2.0.0.0") + "changed");
    WriteAll(destination + "static/LoadingRes.refc", "damaged");
    WriteAll(destination + "dynamic/DAT.dynamic", "sales");
    // An old file replaced by a link must not lead the copy elsewhere.
    WriteAll(folder / "outside.txt", "untouched");
    fs::create_directories(destination + "subroutines");
    fs::create_symlink(folder / "outside.txt", destination + "subroutines/wmsend");
    Copy(folder / "PackageData.refc", destination);
    EXPECT_EQ(ReadFileBytes(destination + "Zentova"), ProgramWithVersion("2.0.0.0"));
    EXPECT_EQ(ReadFileBytes(destination + "static/LoadingRes.refc"), "pictures");
    EXPECT_EQ(ReadFileBytes(destination + "subroutines/wmsend"), "#!/bin/sh\nexit 0\n");
    EXPECT_FALSE(fs::is_symlink(destination + "subroutines/wmsend"));
    EXPECT_EQ(ReadFileBytes(folder / "outside.txt"), "untouched");
    EXPECT_EQ(ReadFileBytes(destination + "dynamic/DAT.dynamic"), "sales");
}

// A package whose second entry has the given name: the writer refuses such names, so the name
// is patched into a directory written with a harmless one of the same length.
std::string PackageWithEntryNamed(const std::string& name)
{
    TREFCWriter writer(PackageKey());
    writer.Add("Zentova", "program");
    writer.Add(std::string(name.size(), 'x'), "escaped");
    std::string image = writer.Image();
    const size_t field = 4 + kREFCEntrySize + 1;
    image.replace(field, name.size(), name);
    return image;
}

TEST(CopyPackageTest, NamesLeadingOutOfTheDestinationAreRefusedBeforeAnythingIsWritten)
{
    for (const std::string name : {"..\\escaped", "sub\\..\\..\\escaped", "\\tmp\\escaped", "\\escaped2", "sub\\\\..\\..\\escaped"}) {
        TTestFolder folder;
        WriteFileBytes(folder / "PackageData.refc", PackageWithEntryNamed(name));
        const std::string destination = folder / "opt/Zentova/";
        try {
            Copy(folder / "PackageData.refc", destination);
            ADD_FAILURE() << name << " was copied";
        } catch (const EREFCError& error) {
            EXPECT_NE(std::string(error.what()).find("Refused to install the package entry '" + name + "'"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(fs::exists(destination)) << name;
        EXPECT_FALSE(fs::exists(folder / "escaped")) << name;
        EXPECT_FALSE(fs::exists(folder / "opt/escaped")) << name;
    }
}

} // namespace
} // namespace zentova
