// Copying the package into the destination: every entry lands in its place, an upgrade
// rewrites the program's files and keeps the rest, and names that would lead out of the
// destination are refused before anything is written.
#include "common/refc_container.h"
#include "installer/install_thread.h"
#include "installer_fixtures.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

namespace zentova {
namespace {

// Runs the copy with a final callback that always answers false, and returns every percentage it
// reported.
std::vector<int> Copy(const std::string& package, const std::string& destination)
{
    std::vector<int> progress;
    CopyPackage(package, destination, [&](int percent) { progress.push_back(percent); }, [] { return false; });
    return progress;
}

// Three entries give 0, 33, 67 and 100: 100/3 rounds to 33 and 200/3 to 67. Backslash names become
// folders. Only the program and the subroutine get the execute bit.
TEST(CopyPackageTest, EveryEntryLandsInItsFolderAndProgramsCanRun)
{
    TTestFolder folder;
    TInstallerFixture fixture;
    fixture.WriteTo(folder.Path());
    // The destination does not exist yet, so the copy creates the whole path.
    const std::string destination = folder / "opt/Marvento/Zentova/";
    EXPECT_EQ(Copy(folder / "PackageData.refc", destination), (std::vector<int>{0, 33, 67, 100}));
    EXPECT_EQ(ReadFileBytes(destination + "Zentova"), ProgramWithVersion("2.0.0.0"));
    EXPECT_EQ(ReadFileBytes(destination + "static/LoadingRes.refc"), "pictures");
    EXPECT_EQ(ReadFileBytes(destination + "subroutines/wmsend"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(::access((destination + "Zentova").c_str(), X_OK), 0);
    EXPECT_EQ(::access((destination + "subroutines/wmsend").c_str(), X_OK), 0);
    EXPECT_NE(::access((destination + "static/LoadingRes.refc").c_str(), X_OK), 0);
}

// The changed program and the damaged resource are rewritten, and the data file, which the package
// lacks, is kept. The subroutine, which is a link to a file outside, must become a plain file
// while the outside file keeps its bytes.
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

// An earlier installation, a package that cannot be installed whole: nothing of the
// installation is replaced, nothing outside it changes, and no temporary file stays behind.
TEST(CopyPackageTest, AnUpgradeThatCannotCompleteReplacesNothing)
{
    // Each case spoils a fresh earlier installation in its own way. The error must contain the
    // case's fragment, and the whole test folder must compare equal before and after.
    const struct {
        const char* label;
        std::function<void(const std::string& folder, const std::string& destination)> spoil;
        const char* message;
    } cases[] = {
        {"package cut in half",
         [](const std::string& folder, const std::string&) {
             const std::string bytes = ReadFileBytes(folder + "PackageData.refc");
             WriteFileBytes(folder + "PackageData.refc", bytes.substr(0, bytes.size() / 2 + 40));
         },
         "is damaged: entry"},
        {"folder replaced by a link to outside",
         [](const std::string& folder, const std::string& destination) {
             // The link leads to a folder that holds a file of the same name, so writing through
             // it would change that file.
             fs::remove_all(destination + "static");
             fs::create_symlink(folder + "outside", destination + "static");
         },
         "Refused to install into "},
        {"file's folder replaced by a link to a folder inside",
         [](const std::string&, const std::string& destination) {
             // The link stays inside the destination, yet it is still refused because it is a
             // link.
             fs::remove_all(destination + "subroutines");
             fs::create_symlink(destination + "static", destination + "subroutines");
         },
         "it is a link to another place"},
        {"folder where a file goes",
         [](const std::string&, const std::string& destination) {
             fs::remove(destination + "subroutines/wmsend");
             fs::create_directories(destination + "subroutines/wmsend/inner");
         },
         "a folder of that name is in the way"},
    };
    for (const auto& c : cases) {
        TTestFolder folder;
        TInstallerFixture fixture;
        fixture.packageFiles["static\\LoadingRes.refc"] = std::string(200000, 'p');
        fixture.WriteTo(folder.Path());
        const std::string destination = folder / "pos/";
        WriteAll(destination + "Zentova", ProgramWithVersion("1.0.0.0"));
        WriteAll(destination + "static/LoadingRes.refc", "old pictures");
        WriteAll(destination + "subroutines/wmsend", "old helper");
        WriteAll(destination + "dynamic/DAT.dynamic", "sales");
        WriteAll(folder / "outside/LoadingRes.refc", "outside");
        c.spoil(folder.Path(), destination);
        // The snapshot covers the package and the outside folder too, so a change anywhere, or a
        // temporary file left behind, makes the comparison fail.
        const auto before = Contents(folder.Path());
        try {
            Copy(folder / "PackageData.refc", destination);
            ADD_FAILURE() << c.label << ": copied";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.label << ": " << error.what();
        }
        EXPECT_EQ(Contents(folder.Path()), before) << c.label;
    }
}

// A disk that fills up while the package is written: the message names the file and the reason,
// and the installation stays as it was.
TEST(CopyPackageTest, AFullDiskNamesTheFileAndReplacesNothing)
{
    TTestFolder folder;
    TInstallerFixture fixture;
    // 300000 bytes cannot fit on the 128 KiB filesystem mounted below. Mounting needs privileges,
    // so without them the test is skipped.
    fixture.packageFiles["static\\LoadingRes.refc"] = std::string(300000, 'p');
    fixture.WriteTo(folder.Path());
    const std::string destination = folder / "disk/";
    fs::create_directories(destination);
    if (::mount("tmpfs", destination.c_str(), "tmpfs", 0, "size=128k") != 0)
        GTEST_SKIP() << "mounting a small disk is not allowed here";
    WriteAll(destination + "Zentova", ProgramWithVersion("1.0.0.0"));
    try {
        Copy(folder / "PackageData.refc", destination);
        ADD_FAILURE() << "copied onto a full disk";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write the file " + destination + "static/LoadingRes.refc: No space left on device");
    }
    // The contents are read before unmounting, because afterwards the path shows the empty folder
    // beneath the mount. Only the old program may remain, with no new folder and no temporary
    // file.
    const auto left = Contents(destination);
    ::umount(destination.c_str());
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"Zentova", ProgramWithVersion("1.0.0.0")}}));
}

// A package whose second entry has the given name: the writer refuses such names, so the name
// is patched into a directory written with a harmless one of the same length.
std::string PackageWithEntryNamed(const std::string& name)
{
    // The placeholder has exactly as many characters as the name, so patching it leaves the image
    // the same size. The offset assumes the layout that TREFCWriter produces.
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
    // The names cover a parent step, an escape through a subfolder, roots written with a
    // backslash, and a doubled separator.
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
        // The first entry is harmless, yet the destination must not even exist: every name is
        // checked before anything is written.
        EXPECT_FALSE(fs::exists(destination)) << name;
        EXPECT_FALSE(fs::exists(folder / "escaped")) << name;
        EXPECT_FALSE(fs::exists(folder / "opt/escaped")) << name;
    }
}

} // namespace
} // namespace zentova
