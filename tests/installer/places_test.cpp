// Where the installer puts things: the default destination, the folder chooser's rule, the
// earlier-installation search through the record file, the places it refuses and the program
// versions.
#include "installer/install_places.h"
#include "common/install_record.h"
#include "installer_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace zentova {
namespace {

// This five-line description is shared by the tests: product Zentova, company Marvento, and no
// command files.
TPackageParams Params()
{
    return ParsePackageParams("Zentova\nSub\nMarvento\nb\ns\n");
}

TEST(DestinationTest, DefaultIsProgramFilesCompanyAndProduct)
{
    // One separator joins the parts whether or not the program files folder ends with one, and the
    // result has no trailing separator.
    EXPECT_EQ(DefaultDestination(Params(), "/opt/"), "/opt/Marvento/Zentova");
    EXPECT_EQ(DefaultDestination(Params(), "/tmp/root"), "/tmp/root/Marvento/Zentova");
}

// The product is always appended, with a trailing separator, and the company is added only when
// the chosen folder is the program files folder itself, compared without trailing separators or
// case.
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

// The chooser opens at the destination's parent when that exists and at the grandparent otherwise;
// a trailing separator on the destination makes no difference.
TEST(DestinationTest, ChooserOpensAtTheParentOrTheGrandparent)
{
    TTestFolder folder;
    fs::create_directories(folder / "company");
    EXPECT_EQ(BrowseStartFolder(folder / "company/Zentova"), folder / "company");
    EXPECT_EQ(BrowseStartFolder(folder / "company/Zentova/"), folder / "company");
    // "missing" does not exist, so the result is the test folder itself, given without its
    // trailing separator.
    EXPECT_EQ(BrowseStartFolder(folder / "missing/Zentova"), folder.Path().substr(0, folder.Path().size() - 1));
}

// The record file is searched first, then the old default programFiles/Marvento/Trevanel/Zentova;
// a place counts only when the program file Zentova is in it.
TEST(EarlierInstallationTest, RecordedFolderFirstThenTheOldDefault)
{
    TTestFolder folder;
    const std::string records = folder / "records";
    const std::string programFiles = folder / "opt";
    // There is neither a record nor the old default folder, so nothing is found.
    EXPECT_FALSE(EarlierInstallation(records, programFiles));

    WriteAll(programFiles + "/Marvento/Trevanel/Zentova", "old");
    EXPECT_EQ(EarlierInstallation(records, programFiles), programFiles + "/Marvento/Trevanel/Zentova");

    // A record naming a folder without the program falls back to the old default.
    WriteInstallLocation(records, folder / "gone");
    // The recorded folder is read back with a trailing separator added.
    EXPECT_EQ(ReadInstallLocation(records), folder / "gone/");
    EXPECT_EQ(EarlierInstallation(records, programFiles), programFiles + "/Marvento/Trevanel/Zentova");

    WriteAll(folder / "pos/Zentova", "new");
    WriteInstallLocation(records, folder / "pos/");
    // A record whose folder holds the program wins over the old default, which still exists.
    EXPECT_EQ(EarlierInstallation(records, programFiles), folder / "pos/Zentova");
}

// The program takes its data folder from the record only when the record names its own folder.
TEST(InstallRecordTest, TheDataFolderIsRecordedForTheInstalledFolderOnly)
{
    TTestFolder folder;
    const std::string records = folder / "records";
    fs::create_directories(folder / "pos");
    fs::create_directories(folder / "other");
    // With no record file there is no data folder for any program folder.
    EXPECT_EQ(RecordedDataFolder(records, folder / "pos"), "");
    // The record file is records/Trevanel, one Key=folder line per place, and each folder gets a
    // trailing separator.
    WriteInstallLocation(records, folder / "pos/", folder / "records/dynamic");
    EXPECT_EQ(ReadFileBytes(records + "/Trevanel"),
              "InstallLocation=" + (folder / "pos/") + "\nDataLocation=" + (folder / "records/dynamic/") + "\n");
    EXPECT_EQ(RecordedDataFolder(records, folder / "pos"), folder / "records/dynamic/");
    // The program folder matches the recorded one with or without a trailing separator.
    EXPECT_EQ(RecordedDataFolder(records, folder / "pos/"), folder / "records/dynamic/");
    // An existing folder that the record does not name gets no data folder.
    EXPECT_EQ(RecordedDataFolder(records, folder / "other"), "");
    // A login's own installation records no data folder: the data stays beside the program.
    WriteInstallLocation(records, folder / "pos/");
    EXPECT_EQ(RecordedDataFolder(records, folder / "pos"), "");
}

// The Debian package and the setup file share one record: each program finds the data folder
// through its own line, and the setup file's record keeps the package's line.
TEST(InstallRecordTest, TheSetupFileAndThePackageShareTheRecordAndTheDataFolder)
{
    TTestFolder folder;
    const std::string records = folder / "records";
    fs::create_directories(folder / "opt");
    fs::create_directories(folder / "package");
    // This is the record as the package leaves it: a data folder and a package folder, but no
    // InstallLocation line.
    WriteAll(records + "/Trevanel", "DataLocation=" + (folder / "records/dynamic/") + "\nPackageLocation="
                                        + (folder / "package/") + "\n");
    // The package's folder gets the shared data folder through its PackageLocation line.
    EXPECT_EQ(RecordedDataFolder(records, folder / "package"), folder / "records/dynamic/");
    EXPECT_EQ(RecordedDataFolder(records, folder / "opt"), "");
    // Without an InstallLocation line there is no recorded installation of the setup file.
    EXPECT_EQ(ReadInstallLocation(records), "");

    // Writing the setup file's installation keeps the PackageLocation line, placed after the two
    // lines just written.
    WriteInstallLocation(records, folder / "opt", folder / "records/dynamic");
    EXPECT_EQ(ReadFileBytes(records + "/Trevanel"), "InstallLocation=" + (folder / "opt/") + "\nDataLocation="
                                                        + (folder / "records/dynamic/") + "\nPackageLocation="
                                                        + (folder / "package/") + "\n");
    for (const char* program : {"opt", "package"})
        EXPECT_EQ(RecordedDataFolder(records, folder / program), folder / "records/dynamic/") << program;
}

// The installer writes nowhere that a link leads, nor into a folder of the package manager; what
// it refuses, it names, before anything is copied.
TEST(InstallPlacesTest, LinksAndThePackageManagersFoldersAreRefusedByName)
{
    TTestFolder folder;
    const std::string records = folder / "records";
    const std::string database = folder / "dpkg/";
    // zentova.list names one path per line, "/." among them; the folders listed there count as the
    // package manager's.
    WriteAll(database + "zentova.list", "/.\n" + (folder / "usr") + "\n" + (folder / "usr/zentova") + "\n");
    WriteAll(database + "zentova.md5sums", folder / "elsewhere");
    // The folder recorded as PackageLocation is refused in the same way as the folders listed in
    // the database.
    WriteAll(records + "/Trevanel", "PackageLocation=" + (folder / "package/") + "\n");
    fs::create_directories(folder / "package");
    fs::create_directories(folder / "outside");
    fs::create_directories(folder / "real/inside");
    // Only a link at the destination itself is refused: a destination below the linked folder is
    // accepted.
    fs::create_symlink(folder / "real", folder / "linked");

    // Each case has an optional step that plants something in the test folder, the destination,
    // whether the install is machine-wide, and the expected start of the refusal message, or an
    // empty text when the place must be accepted.
    const struct {
        const char* label;
        std::function<void(const std::string& root)> plant;
        std::string destination;
        bool machineWide;
        std::string refusal; // empty: accepted
    } cases[] = {
        {"a new folder", {}, folder / "opt/Marvento/Zentova/", true, ""},
        {"below a linked folder", {}, folder / "linked/inside/Zentova", true, ""},
        {"the destination a link",
         [](const std::string& root) { fs::create_symlink(root + "outside", root + "opt"); }, folder / "opt", true,
         "The installation folder " + (folder / "opt") + " is a link to " + (folder / "outside")},
        {"the destination a file", [](const std::string& root) { WriteAll(root + "opt", "x"); }, folder / "opt", false,
         "The installation folder " + (folder / "opt") + " is not a folder"},
        {"the package's recorded folder", {}, folder / "package/", false,
         "The folder " + (folder / "package") + " belongs to the system's package manager"},
        {"a folder the package database lists", {}, folder / "usr/zentova", false,
         "The folder " + (folder / "usr/zentova") + " belongs to the system's package manager"},
        {"the shared data folder a link",
         [](const std::string& root) {
             fs::create_directories(root + "records");
             // The shared data folder records/dynamic is checked only for machine-wide installs;
             // the next case plants the same link without machineWide and is accepted.
             fs::create_symlink(root + "outside", root + "records/dynamic");
         },
         folder / "opt", true, "The shop's data folder " + (folder / "records/dynamic") + " is a link to "},
        {"the data folder of a login's own installation is not the shared one",
         [](const std::string& root) { fs::create_symlink(root + "outside", root + "records/dynamic"); },
         folder / "opt", false, ""},
        {"the record folder a link",
         [](const std::string& root) {
             // The record folder itself becomes a link to its renamed contents; the cleanup after
             // the check renames the contents back.
             fs::rename(root + "records", root + "records.real");
             fs::create_symlink(root + "records.real", root + "records");
         },
         folder / "opt", true, "The folder of the installation record " + (folder / "records") + " is a link"},
    };
    // All cases share one folder tree in order, so whatever a case plants is removed at the end of
    // its pass.
    for (const auto& c : cases) {
        if (c.plant)
            c.plant(folder.Path());
        try {
            CheckInstallPlaces(c.destination, records, c.machineWide, database);
            EXPECT_EQ(c.refusal, "") << c.label << ": accepted";
        } catch (const EInstallPlaceError& refusal) {
            EXPECT_NE(c.refusal, "") << c.label << ": " << refusal.what();
            // rfind(text, 0) == 0 tests that the message starts with the expected text, so the
            // data-folder case, written only up to "is a link to ", matches whatever target
            // follows.
            EXPECT_EQ(std::string(refusal.what()).rfind(c.refusal, 0), 0u) << c.label << ": " << refusal.what();
        }
        // Undone for the next case.
        for (const char* planted : {"opt", "records/dynamic"})
            if (fs::is_symlink(folder / planted) || fs::is_regular_file(folder / planted))
                fs::remove(folder / planted);
        if (fs::is_symlink(folder / "records")) {
            fs::remove(folder / "records");
            fs::rename(folder / "records.real", folder / "records");
        }
    }
    // The check wrote nothing into the folder that the links lead to.
    EXPECT_TRUE(fs::is_empty(folder / "outside"));
}

// The package's folder is upgraded by the package manager, never by the setup file: a record
// that names it as the setup file's installation (an earlier package wrote it so) is no earlier
// installation.
TEST(EarlierInstallationTest, ThePackagesFolderIsNoEarlierInstallation)
{
    TTestFolder folder;
    const std::string records = folder / "records";
    const std::string database = folder / "dpkg/";
    WriteAll(folder / "usr/zentova/Zentova", "packaged");
    WriteAll(database + "zentova.list", folder / "usr/zentova");
    WriteAll(records + "/Trevanel", "InstallLocation=" + (folder / "usr/zentova/") + "\n");
    // The database lists usr/zentova, so the recorded InstallLocation is the package's folder and
    // is not taken as an earlier installation.
    EXPECT_FALSE(EarlierInstallation(records, folder / "opt", database));
    // With a database folder that does not exist, the same record is found, and the result is the
    // program file inside the folder.
    EXPECT_EQ(EarlierInstallation(records, folder / "opt", folder / "no-database/"), folder / "usr/zentova/Zentova");
}

TEST(EarlierInstallationTest, ProgramVersionsComeFromTheMarker)
{
    // The version is read from a marker inside the program's bytes; bytes without the marker give
    // an empty version.
    EXPECT_EQ(FileVersionOf(ProgramWithVersion("1.2.3.4")), "1.2.3.4");
    EXPECT_EQ(FileVersionOf("a program without a version"), "");
    TTestFolder folder;
    TInstallerFixture fixture;
    fixture.WriteTo(folder.Path());
    EXPECT_EQ(PackagedVersion(folder / "PackageData.refc"), "2.0.0.0");
}

TEST(EarlierInstallationTest, LocationsMoveWithTheEnvironmentAndDefaultToTheSystemFolders)
{
    // The two variables are saved so the test can restore them at the end; a null value means the
    // variable was unset.
    const QByteArray records = qgetenv("ZENTOVA_INSTALL_RECORDS");
    const QByteArray programFiles = qgetenv("ZENTOVA_PROGRAM_FILES");
    qunsetenv("ZENTOVA_INSTALL_RECORDS");
    qunsetenv("ZENTOVA_PROGRAM_FILES");
    // Root installs for the machine; any other login into its own data folder.
    const std::string own = std::string(std::getenv("HOME")) + "/.local/share/";
    // Root's record folder is /var/lib/zentova/, and any other login's is its
    // HOME/.local/share/zentova/.
    EXPECT_EQ(InstallRecordFolder(), MachineWideInstall() ? "/var/lib/zentova/" : own + "zentova/");
    EXPECT_EQ(ProgramFilesFolder(), MachineWideInstall() ? "/opt/" : own);
    // The machine's record folder is the same whoever runs the test.
    EXPECT_EQ(MachineRecordFolder(), "/var/lib/zentova/");
    qputenv("ZENTOVA_INSTALL_RECORDS", "/tmp/records");
    // The doubled separator is reduced to one, and the records folder gains a trailing separator.
    qputenv("ZENTOVA_PROGRAM_FILES", "/tmp/opt//");
    EXPECT_EQ(InstallRecordFolder(), "/tmp/records/");
    EXPECT_EQ(ProgramFilesFolder(), "/tmp/opt/");
    qputenv("ZENTOVA_INSTALL_RECORDS", records);
    qputenv("ZENTOVA_PROGRAM_FILES", programFiles);
    // qputenv with a null value leaves the variable set but empty, so a variable that was unset
    // before is removed again.
    if (records.isNull())
        qunsetenv("ZENTOVA_INSTALL_RECORDS");
    if (programFiles.isNull())
        qunsetenv("ZENTOVA_PROGRAM_FILES");
}

} // namespace
} // namespace zentova
