// Where the installer puts things: the default destination, the folder chooser's rule, the
// earlier-installation search through the record file and the program versions.
#include "installer/install_places.h"
#include "common/install_record.h"
#include "installer_fixtures.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

TPackageParams Params()
{
    return ParsePackageParams("Zentova\nSub\nMarvento\nb\ns\n");
}

TEST(DestinationTest, DefaultIsProgramFilesCompanyAndProduct)
{
    EXPECT_EQ(DefaultDestination(Params(), "/opt/"), "/opt/Marvento/Zentova");
    EXPECT_EQ(DefaultDestination(Params(), "/tmp/root"), "/tmp/root/Marvento/Zentova");
}

TEST(DestinationTest, ChosenFolderGetsTheProductAndTheCompanyOnlyUnderProgramFiles)
{
    const struct {
        const char* chosen;
        const char* programFiles;
        const char* destination;
    } cases[] = {
        {"/srv/pos", "/opt/", "/srv/pos/Zentova/"},
        {"/srv/pos/", "/opt/", "/srv/pos/Zentova/"},
        {"/opt", "/opt/", "/opt/Marvento/Zentova/"},
        {"/opt/", "/opt", "/opt/Marvento/Zentova/"},
        {"/OPT", "/opt/", "/OPT/Marvento/Zentova/"},        // compared without regard to case
        {"/opt/Marvento", "/opt/", "/opt/Marvento/Zentova/"}, // a folder below program files is taken as it is
        {"/", "/opt/", "/Zentova/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChosenDestination(c.chosen, c.programFiles, Params()), c.destination) << c.chosen;
}

TEST(DestinationTest, ChooserOpensAtTheParentOrTheGrandparent)
{
    TTestFolder folder;
    fs::create_directories(folder / "company");
    EXPECT_EQ(BrowseStartFolder(folder / "company/Zentova"), folder / "company");
    EXPECT_EQ(BrowseStartFolder(folder / "company/Zentova/"), folder / "company");
    EXPECT_EQ(BrowseStartFolder(folder / "missing/Zentova"), folder.Path().substr(0, folder.Path().size() - 1));
}

TEST(EarlierInstallationTest, RecordedFolderFirstThenTheOldDefault)
{
    TTestFolder folder;
    const std::string records = folder / "records";
    const std::string programFiles = folder / "opt";
    EXPECT_FALSE(EarlierInstallation(records, programFiles));

    WriteAll(programFiles + "/Marvento/Trevanel/Zentova", "old");
    EXPECT_EQ(EarlierInstallation(records, programFiles), programFiles + "/Marvento/Trevanel/Zentova");

    // A record naming a folder without the program falls back to the old default.
    WriteInstallLocation(records, folder / "gone");
    EXPECT_EQ(ReadInstallLocation(records), folder / "gone/");
    EXPECT_EQ(EarlierInstallation(records, programFiles), programFiles + "/Marvento/Trevanel/Zentova");

    WriteAll(folder / "pos/Zentova", "new");
    WriteInstallLocation(records, folder / "pos/");
    EXPECT_EQ(EarlierInstallation(records, programFiles), folder / "pos/Zentova");
}

// The program takes its data folder from the record only when the record names its own folder.
TEST(InstallRecordTest, TheDataFolderIsRecordedForTheInstalledFolderOnly)
{
    TTestFolder folder;
    const std::string records = folder / "records";
    fs::create_directories(folder / "pos");
    fs::create_directories(folder / "other");
    EXPECT_EQ(RecordedDataFolder(records, folder / "pos"), "");
    WriteInstallLocation(records, folder / "pos/", folder / "records/dynamic");
    EXPECT_EQ(ReadFileBytes(records + "/Trevanel"),
              "InstallLocation=" + (folder / "pos/") + "\nDataLocation=" + (folder / "records/dynamic/") + "\n");
    EXPECT_EQ(RecordedDataFolder(records, folder / "pos"), folder / "records/dynamic/");
    EXPECT_EQ(RecordedDataFolder(records, folder / "pos/"), folder / "records/dynamic/");
    EXPECT_EQ(RecordedDataFolder(records, folder / "other"), "");
    // A login's own installation records no data folder: the data stays beside the program.
    WriteInstallLocation(records, folder / "pos/");
    EXPECT_EQ(RecordedDataFolder(records, folder / "pos"), "");
}

TEST(EarlierInstallationTest, ProgramVersionsComeFromTheMarker)
{
    EXPECT_EQ(FileVersionOf(ProgramWithVersion("1.2.3.4")), "1.2.3.4");
    EXPECT_EQ(FileVersionOf("a program without a version"), "");
    TTestFolder folder;
    TInstallerFixture fixture;
    fixture.WriteTo(folder.Path());
    EXPECT_EQ(PackagedVersion(folder / "PackageData.refc"), "2.0.0.0");
}

TEST(EarlierInstallationTest, LocationsMoveWithTheEnvironmentAndDefaultToTheSystemFolders)
{
    const QByteArray records = qgetenv("ZENTOVA_INSTALL_RECORDS");
    const QByteArray programFiles = qgetenv("ZENTOVA_PROGRAM_FILES");
    qunsetenv("ZENTOVA_INSTALL_RECORDS");
    qunsetenv("ZENTOVA_PROGRAM_FILES");
    // Root installs for the machine; any other login into its own data folder.
    const std::string own = std::string(std::getenv("HOME")) + "/.local/share/";
    EXPECT_EQ(InstallRecordFolder(), MachineWideInstall() ? "/var/lib/zentova/" : own + "zentova/");
    EXPECT_EQ(ProgramFilesFolder(), MachineWideInstall() ? "/opt/" : own);
    EXPECT_EQ(MachineRecordFolder(), "/var/lib/zentova/");
    qputenv("ZENTOVA_INSTALL_RECORDS", "/tmp/records");
    qputenv("ZENTOVA_PROGRAM_FILES", "/tmp/opt//");
    EXPECT_EQ(InstallRecordFolder(), "/tmp/records/");
    EXPECT_EQ(ProgramFilesFolder(), "/tmp/opt/");
    qputenv("ZENTOVA_INSTALL_RECORDS", records);
    qputenv("ZENTOVA_PROGRAM_FILES", programFiles);
    if (records.isNull())
        qunsetenv("ZENTOVA_INSTALL_RECORDS");
    if (programFiles.isNull())
        qunsetenv("ZENTOVA_PROGRAM_FILES");
}

} // namespace
} // namespace zentova
