// Running command lists: the placeholder, arguments without a shell, where programs may come
// from, library calls with their six arguments and the failure messages.
#include "installer/command_runner.h"
#include "installer_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zentova {
namespace {

// Path of the setup library that the library tests copy into the installer folder as fixture.so.
const std::string kFixtureLibrary = ZENTOVA_TEST_SETUP_FIXTURE;

// A script inside the folder that writes its working folder and arguments, one a line.
void WriteRecorder(const std::string& path, const std::string& output)
{
    // The output file gets the working folder, then the platform variable, then each argument on a
    // line of its own. The output path sits in single quotes, so it must contain none. The
    // owner-only execute bit lets the runner start the script.
    WriteAll(path, "#!/bin/sh\npwd > '" + output + "'\necho \"$QT_QPA_PLATFORM\" >> '" + output + "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + output
                       + "'\n");
    ::chmod(path.c_str(), 0700);
}

// Both folders end in "/", which the placeholder and path tests rely on. The progress callback
// captures this, so a copy or move of the struct would still report into the original's vector.
// Any nonzero window makes the fixture library write "window".
struct TRunnerFolders {
    TTestFolder folder;
    TCommandContext context;
    std::vector<int> progress;

    TRunnerFolders()
    {
        fs::create_directories(folder / "installer");
        fs::create_directories(folder / "dest");
        context.installerFolder = folder / "installer/";
        context.destination = folder / "dest/";
        context.window = 7;
        context.progress = [this](int percent) { progress.push_back(percent); };
    }
};

// Matching ignores case and replaces every occurrence. The value keeps its trailing slash:
// "%INSTALLDIR%data" becomes "/opt/Z/data". An unclosed placeholder stays as it is.
TEST(CommandRunnerTest, PlaceholderIsReplacedInAnyCase)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"%INSTALLDIR%data", "/opt/Z/data"},
        {"--folder=%installdir%", "--folder=/opt/Z/"},
        {"%InstallDir%a %INSTALLDIR%b", "/opt/Z/a /opt/Z/b"},
        {"no placeholder", "no placeholder"},
        {"%INSTALLDIR", "%INSTALLDIR"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceInstallDir(c.text, "/opt/Z/"), c.expected) << c.text;
}

// Runs of spaces separate arguments and double quotes group them. Inside quotes a doubled quote is
// one literal quote: `"""hi"""` gives `"hi"`. An empty quoted pair still gives one empty argument.
// Shell characters stay literal text.
TEST(CommandRunnerTest, ParametersSplitIntoArgumentsWithoutAShell)
{
    using TArguments = std::vector<std::string>;
    const struct {
        const char* text;
        TArguments arguments;
    } cases[] = {
        {"", {}},
        {"a  b", {"a", "b"}},
        {"\"/opt/My Shop/\" x", {"/opt/My Shop/", "x"}},
        {"say \"\"\"hi\"\"\"", {"say", "\"hi\""}},
        {"\"\"", {""}},
        {"a;rm -rf $HOME `x`", {"a;rm", "-rf", "$HOME", "`x`"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitParameters(c.text), c.arguments) << c.text;
}

// A bare name resolves in the installer folder, and a placeholder or absolute path only inside the
// destination. The refused list covers a program outside it, escapes through "..", a relative path
// with a folder, a sibling folder whose name begins with "dest", and the destination itself.
TEST(CommandRunnerTest, ProgramsComeFromTheInstallerFolderOrInsideTheDestination)
{
    TRunnerFolders f;
    EXPECT_EQ(ResolveCommandFile("remover", f.context), f.folder / "installer/remover");
    EXPECT_EQ(ResolveCommandFile("%INSTALLDIR%sub/tool", f.context), f.folder / "dest/sub/tool");
    EXPECT_EQ(ResolveCommandFile(f.folder / "dest/tool", f.context), f.folder / "dest/tool");
    for (const std::string& refused : {std::string("/bin/sh"), std::string("%INSTALLDIR%../escape"),
                                      std::string("../installer/remover"), std::string("sub/tool"),
                                      f.folder / "destination-twin/tool", std::string("%INSTALLDIR%")}) {
        try {
            ResolveCommandFile(refused, f.context);
            ADD_FAILURE() << refused << " was accepted";
        } catch (const ECommandFailure& failure) {
            EXPECT_EQ(failure.Message(), "Refused to run " + refused + ": it lies outside the installation folder.");
        }
    }
    // A link inside the destination that leads out does not make its target inside.
    fs::create_symlink("/bin", f.folder / "dest/bin");
    EXPECT_THROW(ResolveCommandFile("%INSTALLDIR%bin/sh", f.context), ECommandFailure);
}

// Both scripts lie in the destination. The first has no working folder and gets the destination,
// printed by pwd without its slash. The second names /tmp.
TEST(CommandRunnerTest, ProgramsRunWithTheirArgumentsAndWorkingFolder)
{
    TRunnerFolders f;
    WriteRecorder(f.folder / "dest/record", f.folder / "first.txt");
    WriteRecorder(f.folder / "dest/record2", f.folder / "second.txt");
    TCommandList list;
    list.Add({"%INSTALLDIR%record", "--into %installdir%data \"two words\"", "", false, TCommandKind::RunProgram});
    list.Add({"%INSTALLDIR%record2", "", "/tmp", true, TCommandKind::RunProgram});
    // The first runs hidden, on the offscreen platform; the second, shown, on the platform it inherits.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Setting xcb makes the inherited value of the shown program differ from the offscreen value
    // given to the hidden one. The old value is put back afterwards.
    qputenv("QT_QPA_PLATFORM", "xcb");
    RunCommandList(list, f.context);
    qputenv("QT_QPA_PLATFORM", platform);
    // The placeholder inside the parameters is replaced before splitting, and the quoted "two
    // words" stays one argument.
    EXPECT_EQ(ReadFileBytes(f.folder / "first.txt"),
              f.folder / "dest" + "\noffscreen\n--into\n" + f.folder / "dest/data" + "\ntwo words\n");
    EXPECT_EQ(ReadFileBytes(f.folder / "second.txt"), "/tmp\nxcb\n");
    // With two commands the list reports 0 twice, then 50 and 100.
    EXPECT_EQ(f.progress, (std::vector<int>{0, 0, 50, 100}));
}

// Both call kinds reach the same function, and each call appends one record, so the file holds it
// twice. The product name "Marvento\Zentova Core System" is 28 characters: 8, the backslash, then
// 19.
TEST(CommandRunnerTest, LibraryFunctionsGetTheSixArgumentsAndAreSkippedWhenUpgrading)
{
    TRunnerFolders f;
    fs::copy_file(kFixtureLibrary, f.folder / "installer/fixture.so");
    TCommandList list;
    list.Add({"fixture.so", "RecordArguments", "", false, TCommandKind::CallLibrary});
    list.Add({"fixture.so", "RecordArguments", "", false, TCommandKind::CallLibraryCaller});
    RunCommandList(list, f.context);
    const std::string destination = f.folder / "dest/";
    const std::string once = destination + "\n" + std::to_string(destination.size()) + "\n"
                             + "Marvento\\Zentova Core System\n28\nwindow\n1\n";
    EXPECT_EQ(ReadFileBytes(destination + "arguments.txt"), once + once);

    // The file is removed so that its absence after the upgrading run shows that neither library
    // call ran.
    fs::remove(destination + "arguments.txt");
    f.context.upgrading = true;
    RunCommandList(list, f.context);
    EXPECT_FALSE(fs::exists(destination + "arguments.txt"));
}

// Each case runs in a list of its own, so one failure cannot hide the next. A file that is not a
// library gives the same message as a missing one. For the caller kind, the library's own
// exception text follows after a blank line.
TEST(CommandRunnerTest, FailuresCarryTheirMessages)
{
    TRunnerFolders f;
    fs::copy_file(kFixtureLibrary, f.folder / "installer/fixture.so");
    WriteAll(f.folder / "installer/broken.so", "not a library");
    const struct {
        TCommandRecord command;
        std::string message;
    } cases[] = {
        {{"missing.so", "RecordArguments", "", false, TCommandKind::CallLibrary}, "Failed to load missing.so"},
        {{"broken.so", "RecordArguments", "", false, TCommandKind::CallLibrary}, "Failed to load broken.so"},
        {{"fixture.so", "NoSuchFunction", "", false, TCommandKind::CallLibrary},
         "fixture.so loaded. But failed to find NoSuchFunction"},
        {{"fixture.so", "FailDuringRun", "", false, TCommandKind::CallLibraryCaller},
         "FailDuringRun found. But exception detected during run.\n\nthe fixture fails"},
        {{"absent-program", "", "", false, TCommandKind::RunProgram}, "Failed to run absent-program"},
    };
    for (const auto& c : cases) {
        TCommandList list;
        list.Add(c.command);
        try {
            RunCommandList(list, f.context);
            ADD_FAILURE() << c.message << ": no failure";
        } catch (const ECommandFailure& failure) {
            EXPECT_EQ(failure.Message(), c.message);
        }
    }
}

} // namespace
} // namespace zentova
