// The package description and command lists: reading what the build writes, and refusing lists
// and descriptions that are cut short.
#include "common/refc_container.h"
#include "installer/install_package.h"
#include "installer_fixtures.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// Two commands are written to an image and read back, with the byte layout checked along the way:
// a four-byte count comes first, then one fixed-size record for each command.
TEST(CommandListTest, ImageRoundTripsThroughLoadFromStream)
{
    TCommandList list;
    list.Add({"remover", "Zentova \"%INSTALLDIR%\"", "/tmp", true, TCommandKind::RunProgram});
    list.Add({"setup.so", "RegisterZentova", "", false, TCommandKind::CallLibraryCaller});
    const std::string image = list.Image();
    // There are two records, so the image is 4 + 2 * kCommandRecordSize bytes; the texts do not
    // change the size of a record.
    ASSERT_EQ(image.size(), 4u + 2 * kCommandRecordSize);
    // The count is stored low byte first: 2 is written as 02 00 00 00.
    EXPECT_EQ(image.substr(0, 4), std::string("\2\0\0\0", 4));
    // The kind is the last byte of each record, the shown flag the one before it.
    EXPECT_EQ(image[4 + kCommandRecordSize - 1], 0);
    // The first command is shown, so its flag byte is 1, and its kind, RunProgram, is 0;
    // CallLibraryCaller in the second record is 2.
    EXPECT_EQ(image[4 + kCommandRecordSize - 2], 1);
    EXPECT_EQ(image[4 + 2 * kCommandRecordSize - 1], 2);

    TCommandList read;
    // The stale entry must be gone after loading, so LoadFromStream replaces the list rather than
    // adding to it.
    read.Add({"stale", "", "", false, TCommandKind::RunProgram});
    read.LoadFromStream(image, "list");
    ASSERT_EQ(read.Count(), 2);
    const TCommandRecord first = read.Get(0);
    EXPECT_EQ(first.file, "remover");
    EXPECT_EQ(first.parameters, "Zentova \"%INSTALLDIR%\"");
    EXPECT_EQ(first.workFolder, "/tmp");
    EXPECT_TRUE(first.shown);
    EXPECT_EQ(read.Get(1).kind, TCommandKind::CallLibraryCaller);
    EXPECT_EQ(read.Get(1).parameters, "RegisterZentova");
}

// Each damaged image must throw EPackageError and leave the single earlier entry as it was, so the
// whole image is checked before anything in the list is replaced.
TEST(CommandListTest, DamagedListsAreRefusedAndLeaveTheListAsItWas)
{
    TCommandList one;
    one.Add({"a", "", "", false, TCommandKind::RunProgram});
    std::string unknownKind = one.Image();
    // The last byte of a one-record image is that record's kind; 3 is not a kind the loader
    // accepts.
    unknownKind.back() = 3;
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"shorter than the count", std::string("\1\0", 2)},
        {"count larger than the records", std::string("\2\0\0\0", 4) + std::string(kCommandRecordSize, '\0')},
        {"negative count", std::string("\xff\xff\xff\xff", 4)},
        {"unknown kind", unknownKind},
    };
    for (const auto& c : cases) {
        TCommandList list;
        list.Add({"kept", "", "", false, TCommandKind::RunProgram});
        EXPECT_THROW(list.LoadFromStream(c.bytes, "after.cmd"), EPackageError) << c.label;
        ASSERT_EQ(list.Count(), 1) << c.label;
        EXPECT_EQ(list.Get(0).file, "kept") << c.label;
    }
}

// A text of 256 characters is one more than a short string holds, so writing the image throws
// rather than cutting the text.
TEST(CommandListTest, TextsLongerThanAShortStringAreRefusedWhenWriting)
{
    TCommandList list;
    list.Add({std::string(256, 'x'), "", "", false, TCommandKind::RunProgram});
    EXPECT_THROW(list.Image(), EPackageError);
}

// Lines six and seven name the before and after command files, and they read as empty when
// missing; fewer than five lines is an error.
TEST(PackageParamsTest, LinesSixAndSevenAreOptionalFiveAreNeeded)
{
    const TPackageParams five = ParsePackageParams("Zentova\nSub\nMarvento\nbig.png\nsmall.png\n");
    EXPECT_EQ(five.productName, "Zentova");
    EXPECT_EQ(five.companyFolder, "Marvento");
    EXPECT_EQ(five.smallPicture, "small.png");
    EXPECT_EQ(five.beforeCommands, "");
    EXPECT_EQ(five.afterCommands, "");

    // CRLF line ends and a last line without a line end are read as well.
    const TPackageParams seven = ParsePackageParams("Zentova\r\nSub\r\nMarvento\r\nb\r\ns\r\nbefore.cmd\r\nafter.cmd");
    EXPECT_EQ(seven.subtitle, "Sub");
    EXPECT_EQ(seven.beforeCommands, "before.cmd");
    EXPECT_EQ(seven.afterCommands, "after.cmd");

    EXPECT_THROW(ParsePackageParams("Zentova\nSub\nMarvento\nbig.png\n"), EPackageError);
}

// The product and company names become folders of the destination: anything but one folder name
// would move the installation elsewhere.
TEST(PackageParamsTest, ProductAndCompanyMustBeOneFolderNameEach)
{
    // Each of these names the current or parent folder, nothing at all, a path with either
    // separator, or an absolute path, so none of them is a single folder name.
    for (const char* product : {"../../../x", "..", ".", "", "a/b", "a\\b", "/opt"}) {
        try {
            ParsePackageParams(std::string(product) + "\nSub\nMarvento\nb\ns\n");
            ADD_FAILURE() << product << " was taken";
        } catch (const EPackageError& error) {
            // The message gives the line number and quotes the refused name as it was written.
            EXPECT_NE(std::string(error.what()).find("line 1: the product name '" + std::string(product)
                                                     + "' is not a single folder name."),
                      std::string::npos)
                << error.what();
        }
        EXPECT_THROW(ParsePackageParams(std::string("Zentova\nSub\n") + product + "\nb\ns\n"), EPackageError)
            << product;
    }
    // Dots inside a name or at its start are accepted: only the exact names "." and ".." are
    // refused.
    EXPECT_EQ(ParsePackageParams("Zentova..2\nSub\n.Marvento\nb\ns\n").productName, "Zentova..2");
}

// The same folder is loaded twice: first with the fixture's empty command lists, then rewritten
// after commands are added, which gives one before command and two after commands.
TEST(InstallPackageTest, AFiveLinePackageHasNoCommandsAndAFullOneHasBoth)
{
    TTestFolder folder;
    TInstallerFixture fixture;
    fixture.WriteTo(folder.Path());
    const TInstallPackage five(folder.Path());
    EXPECT_EQ(five.Params().productName, "Zentova");
    EXPECT_EQ(five.BeforeCommands().Count(), 0);
    EXPECT_EQ(five.AfterCommands().Count(), 0);
    EXPECT_EQ(five.ReadInstallerEntry("license.TXT"), "Licence text of the test.");
    EXPECT_EQ(five.Flag(), 1);

    fixture.before.Add({"remover", "Zentova", "", false, TCommandKind::RunProgram});
    fixture.after.Add({"setup.so", "RegisterZentova", "", false, TCommandKind::CallLibrary});
    fixture.after.Add({"setup.so", "Other", "", false, TCommandKind::CallLibrary});
    fixture.WriteTo(folder.Path());
    const TInstallPackage full(folder.Path());
    EXPECT_EQ(full.BeforeCommands().Count(), 1);
    EXPECT_EQ(full.AfterCommands().Count(), 2);
    // Path() already ends with a separator, so the container's name is appended directly.
    EXPECT_EQ(full.PackagePath(), folder.Path() + "PackageData.refc");
}

TEST(InstallPackageTest, AMissingContainerOrDescriptionRaises)
{
    TTestFolder folder;
    // An empty folder has no container at all, and any exception is accepted.
    EXPECT_ANY_THROW(TInstallPackage{folder.Path()});
    // The container has a licence but no package description, and the failure comes from reading
    // the container (EREFCError), not from parsing the description.
    TREFCWriter withoutParams(ContainerKey());
    withoutParams.Add("License.txt", "text");
    withoutParams.Save(folder / "Installer.refc");
    EXPECT_THROW(TInstallPackage{folder.Path()}, EREFCError);
}

} // namespace
} // namespace zentova
