// Unpacking a self-extracting file, starting the carried program and cleaning up after it.
#include "common/user_temp_folder.h"
#include "unpack/extract_thread.h"
#include "unpack/self_extracting_file.h"
#include "unpack_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <sys/file.h>

namespace zentova {
namespace {

// A carried program that reports its arguments and working folder and copies what lies beside
// it, so the test sees the unpacked files after the extractor has removed them.
std::string ReportingScript(const std::string& outFolder)
{
    // The script writes its argument count followed by each argument, one per line. It then writes
    // its physical working folder and copies that folder recursively into the out folder.
    return "#!/bin/sh\n"
           "out='" + outFolder + "'\n"
           "printf '%s\\n' \"$#\" \"$@\" > \"$out/args\"\n"
           "pwd -P > \"$out/cwd\"\n"
           "cp -R . \"$out/copy\"\n";
}

std::string Noise(size_t count)
{
    // A fixed seed makes every call with the same count return identical bytes, so expected data
    // can be rebuilt later by calling again. Whole lines are appended and then the result is cut
    // to exactly the requested count.
    std::mt19937 generator(11);
    std::string bytes;
    while (bytes.size() < count)
        bytes += "line " + std::to_string(generator() % 100) + "\n";
    return bytes.substr(0, count);
}

// Holds what one extraction reported: each progress percent in order, each failure message, and
// where the temporary folder and the log ended up.
struct TRun {
    std::vector<int> progress;
    std::vector<std::string> failures;
    std::string tempDir;
    std::string logPath;
};

// The hooks capture the local result by reference and fill it during Run. The folder and log paths
// are read right after Run returns, and the tests rely on the whole extraction being over by then.
TRun Extract(const std::string& setupPath, const std::string& tempBase)
{
    TRun run;
    TExtractHooks hooks;
    hooks.progress = [&](int percent) { run.progress.push_back(percent); };
    hooks.failed = [&](const std::string& message) { run.failures.push_back(message); };
    TExtractThread thread({setupPath, tempBase}, hooks);
    thread.Run();
    run.tempDir = thread.TempDir();
    run.logPath = thread.LogPath();
    return run;
}

std::vector<std::string> LogMessages(const std::string& path)
{
    std::vector<std::string> messages;
    std::istringstream in(ReadAll(path));
    for (std::string line; std::getline(in, line);) {
        const auto separator = line.find(" :: ");
        // 4 is the length of " :: ". A line without the separator is kept and marked, so it shows
        // up in a failed check instead of vanishing.
        messages.push_back(separator == std::string::npos ? "(no separator) " + line : line.substr(separator + 4));
    }
    return messages;
}

TEST(ExtractThread, UnpacksStartsTheCarriedProgramAndRemovesTheFolder)
{
    // Two cases: a main file at the top that is not given its own path, and one in a backslash
    // subfolder that is given it and runs in that subfolder.
    const struct {
        const char* mainFile;
        TPassOwnPath pass;
        const char* workingFolder; // inside the temporary folder
    } cases[] = {
        {"run.sh", TPassOwnPath::No, ""},
        {"bin\\run.sh", TPassOwnPath::Yes, "bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mainFile);
        TTestFolder folder;
        fs::create_directory(folder / "out");
        TCarrierContents contents;
        // Three files mix stored and compressed entries. The 100000-byte noise gives the
        // compressed path real work.
        contents.files = {{"readme.txt", "Read me first.\n", TPackMethod::Stored},
                          {"data\\menu\\items.bin", Noise(100000), TPackMethod::Compressed},
                          {c.mainFile, ReportingScript(folder / "out"), TPackMethod::Compressed}};
        contents.mainFile = c.mainFile;
        contents.passOwnPath = c.pass;
        WriteAll(folder / "setup", BuildCarrier("program part", contents));

        const TRun run = Extract(folder / "setup", folder / "tmp");
        // gtest builds the message only when the check fails, so front() is reached only when a
        // failure exists.
        EXPECT_TRUE(run.failures.empty()) << run.failures.front();
        // Three files give one report each, one third of the way apiece: 33, 67 and 100.
        EXPECT_EQ(run.progress, (std::vector<int>{33, 67, 100}));
        EXPECT_FALSE(fs::exists(run.tempDir));
        // rfind from position 0 returning 0 means the path starts with the prefix.
        EXPECT_EQ(run.tempDir.rfind(folder / "tmp/ZENTOVACC", 0), 0u) << run.tempDir;
        EXPECT_EQ(run.logPath, folder / "setup.log.txt");

        // The script prints "$#" and then "$@". Given its own path, the program sees one argument,
        // "1" followed by the setup path; otherwise it sees only "0".
        const std::string expectedArgs = c.pass == TPassOwnPath::Yes ? "1\n" + (folder / "setup") + "\n" : "0\n";
        EXPECT_EQ(ReadAll(folder / "out/args"), expectedArgs);
        // For the top-level case this joins an empty folder name, leaving the separator that ends
        // the temporary path. That separator is dropped below to match pwd output, which has none.
        std::string workingFolder = run.tempDir + c.workingFolder;
        if (workingFolder.back() == '/')
            workingFolder.pop_back();
        EXPECT_EQ(ReadAll(folder / "out/cwd"), workingFolder + "\n");
        // The program copied its working folder: the whole tree when it lies at the top.
        if (std::string(c.workingFolder).empty()) {
            EXPECT_EQ(ReadAll(folder / "out/copy/readme.txt"), "Read me first.\n");
            EXPECT_EQ(ReadAll(folder / "out/copy/data/menu/items.bin"), Noise(100000));
        } else {
            EXPECT_EQ(ReadAll(folder / "out/copy/run.sh"), ReportingScript(folder / "out"));
        }

        const auto log = LogMessages(run.logPath);
        ASSERT_GE(log.size(), 10u);
        EXPECT_EQ(log.front(), "Starting Log...");
        // These messages are matched exactly as the extractor writes them, spelling included.
        EXPECT_EQ(log[1], "CheckSumSize is 1024");
        EXPECT_EQ(log[2], "Using temporery directory: " + run.tempDir);
        EXPECT_NE(std::find(log.begin(), log.end(), "FileCount is 3"), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "Read file name: data\\menu\\items.bin"), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "Decompression complete with output file size = 100000"), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "Running program: " + run.tempDir + c.mainFile + " with ParsePath = " +
                                                       (c.pass == TPassOwnPath::Yes ? "True" : "False")),
                  log.end());
        // Removing the folder is the last step logged before the log closes.
        EXPECT_EQ(log[log.size() - 2], "Deleting temporery directory.");
        EXPECT_EQ(log.back(), "End of Log");
    }
}

TEST(ExtractThread, AnEmptyArchiveOnlyWritesTheLog)
{
    TTestFolder folder;
    WriteAll(folder / "setup", BuildCarrier("program part", {}));
    const TRun run = Extract(folder / "setup", folder / "tmp");
    EXPECT_TRUE(run.failures.empty());
    // No files means no progress reports at all, while the log still records the zero count and an
    // empty main file name.
    EXPECT_TRUE(run.progress.empty());
    EXPECT_FALSE(fs::exists(run.tempDir));
    const auto log = LogMessages(run.logPath);
    EXPECT_NE(std::find(log.begin(), log.end(), "FileCount is 0"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Main file name is: "), log.end());
    EXPECT_EQ(log.back(), "End of Log");
}

// Carried names and data that must not be unpacked or started: nothing lands outside the
// temporary folder, nothing runs, the folder goes, and the log ends with the reason.
TEST(ExtractThread, RefusesWhatWouldEscapeOrIsMalformed)
{
    const struct {
        const char* what;
        std::vector<TCarriedFile> files;
        std::string mainFile;
        // An optional edit applied to the built carrier bytes before they are written. An empty
        // function leaves them intact.
        std::function<void(std::string&)> damage;
        const char* message;
    } cases[] = {
        {"a parent folder in the name", {{"..\\..\\escaped.txt", "x", TPackMethod::Stored}}, "", {}, "Invalid Filename"},
        {"a rooted name", {{"/escaped.txt", "x", TPackMethod::Stored}}, "", {}, "Invalid Filename"},
        {"an unknown method", {{"a.txt", "x", static_cast<TPackMethod>(7)}}, "", {}, kFormatErrorMessage},
        {"a program that is not carried", {{"a.txt", "x", TPackMethod::Stored}}, "../out/run.sh", {}, "Invalid Filename"},
        {"a program name not among the files", {{"a.txt", "x", TPackMethod::Stored}}, "b.sh", {},
         "The program to start is not among the unpacked files: b.sh"},
        {"an archive longer than the file", {{"a.txt", "x", TPackMethod::Stored}}, "", [](std::string& bytes) {
             // Overwrites one byte of the built carrier to give the case's overlong archive.
             bytes[bytes.size() - 1284 + 3] = '\x7F';
         }, kFormatErrorMessage},
        {"an entry longer than the archive", {{"a.txt", "x", TPackMethod::Stored}}, "", [](std::string& bytes) {
             bytes[12 + 4 + 256 + 2] = '\x10'; // "program part" is 12 bytes; the size after the name
         }, kFormatErrorMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTestFolder folder;
        fs::create_directory(folder / "out");
        TCarrierContents contents;
        contents.files = c.files;
        contents.mainFile = c.mainFile;
        std::string bytes = BuildCarrier("program part", contents);
        if (c.damage)
            c.damage(bytes);
        WriteAll(folder / "setup", bytes);
        // This script exists so that any program the extractor wrongly starts would leave out/args
        // behind.
        WriteAll(folder / "out/run.sh", ReportingScript(folder / "out"));
        fs::permissions(folder / "out/run.sh", fs::perms::owner_all);

        // The nested base keeps the folders a name with parent steps could reach inside the test
        // folder, where the checks below look for escaped.txt.
        const TRun run = Extract(folder / "setup", folder / "tmp/deep");
        // Each refusal is reported exactly once, and the log's last message is that same text.
        ASSERT_EQ(run.failures.size(), 1u);
        EXPECT_NE(run.failures.front().find(c.message), std::string::npos) << run.failures.front();
        EXPECT_FALSE(fs::exists(folder / "escaped.txt"));
        EXPECT_FALSE(fs::exists(folder / "tmp/escaped.txt"));
        EXPECT_FALSE(fs::exists("/escaped.txt"));
        EXPECT_FALSE(fs::exists(folder / "out/args"));
        // A temporary folder is created even for refused input, and it must be gone afterwards.
        EXPECT_FALSE(run.tempDir.empty());
        EXPECT_FALSE(fs::exists(run.tempDir));
        EXPECT_EQ(LogMessages(run.logPath).back(), run.failures.front());
    }
}

TEST(ExtractThread, LogGoesToTheUserTemporaryFolderWhenItCannotLieBesideTheFile)
{
    TTestFolder folder;
    WriteAll(folder / "setup", BuildCarrier("program part", {}));
    // A folder sitting at the log's path makes the log file impossible to create there, so it
    // falls back to the per-user temporary folder under the same file name.
    fs::create_directory(folder / "setup.log.txt"); // a folder where the log file would go
    const TRun run = Extract(folder / "setup", folder / "tmp");
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(run.logPath.rfind(folder / "tmp/ZENTOVACC", 0), 0u) << run.logPath;
    EXPECT_EQ(fs::path(run.logPath).filename(), "setup.log.txt");
    EXPECT_EQ(LogMessages(run.logPath).back(), "End of Log");
}

// A link (or a second name of a file) placed where the log goes would have the log overwrite
// its target; the log goes to the user's temporary folder instead and the target stays as it was.
TEST(ExtractThread, LogNeverWritesThroughALinkBesideTheFile)
{
    // Both a symbolic link and a hard link are tried, since either would let a write at the log's
    // path reach the precious file.
    for (const bool symbolic : {true, false}) {
        TTestFolder folder;
        WriteAll(folder / "setup", BuildCarrier("program part", {}));
        WriteAll(folder / "precious", "the owner's data");
        if (symbolic)
            fs::create_symlink(folder / "precious", folder / "setup.log.txt");
        else
            fs::create_hard_link(folder / "precious", folder / "setup.log.txt");
        const TRun run = Extract(folder / "setup", folder / "tmp");
        EXPECT_TRUE(run.failures.empty()) << symbolic;
        EXPECT_EQ(ReadAll(folder / "precious"), "the owner's data") << symbolic;
        EXPECT_EQ(run.logPath.rfind(folder / "tmp/ZENTOVACC", 0), 0u) << run.logPath;
        EXPECT_EQ(LogMessages(run.logPath).back(), "End of Log") << symbolic;
    }
}

// A killed run's folder goes with the next run; a run still going (its carried program included)
// holds the lock of its folder, and folders of other programs, or reached through a link, stay.
TEST(ExtractThread, TheNextRunRemovesWhatAKilledRunLeftBehind)
{
    TTestFolder folder;
    // All abandoned and live extractions are built under the same per-user folder that extraction
    // uses, so the cleanup sees them.
    const std::string temp = PerUserTempFolder(folder.Path(), folder / "tmp");
    const auto extraction = [&](const std::string& name) {
        // A run folder as an extraction leaves it: some content plus its lock file.
        WriteAll(temp + name + "/installer", "left behind");
        WriteAll(temp + name + "/" + kExtractionLockName, "");
    };
    extraction("KILLED");
    extraction("RUNNING");
    // Holding an exclusive flock on RUNNING's lock file is what marks that folder as belonging to
    // a live run.
    const int held = ::open((temp + "RUNNING/" + kExtractionLockName).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // PROGRAM-RUN has no lock file, so the cleanup must leave it alone.
    WriteAll(temp + "PROGRAM-RUN/DAT.dynamic", "the program's own");
    WriteAll(folder / "elsewhere/" + kExtractionLockName, "");
    // LINKED reaches a folder outside through a link. The link must stay, and so must the lock
    // file of its target.
    fs::create_symlink(folder / "elsewhere", temp + "LINKED");

    RemoveAbandonedExtractions(temp);
    EXPECT_FALSE(fs::exists(temp + "KILLED"));
    EXPECT_EQ(ReadAll(temp + "RUNNING/installer"), "left behind");
    EXPECT_TRUE(fs::exists(temp + "PROGRAM-RUN/DAT.dynamic"));
    EXPECT_TRUE(fs::is_symlink(temp + "LINKED"));
    EXPECT_TRUE(fs::exists(folder / "elsewhere/" + kExtractionLockName));
    ::close(held);

    // A whole run: its carried program finds its folder locked, and the run took the killed
    // one's folder away first.
    RemoveAbandonedExtractions(temp);
    EXPECT_FALSE(fs::exists(temp + "RUNNING"));
    extraction("KILLED");
    fs::create_directory(folder / "out");
    TCarrierContents contents;
    // flock -n fails at once if another process holds the lock. "held" therefore shows the
    // extractor keeps its folder locked while the program runs.
    contents.files = {{"run.sh",
                       "#!/bin/sh\nif flock -n " + std::string(kExtractionLockName) + " true; then echo free; else echo held; "
                       "fi > '" + (folder / "out/lock") + "'\n",
                       TPackMethod::Stored}};
    contents.mainFile = "run.sh";
    WriteAll(folder / "setup", BuildCarrier("program part", contents));
    const TRun run = Extract(folder / "setup", folder / "tmp");
    EXPECT_TRUE(run.failures.empty()) << run.failures.front();
    EXPECT_EQ(ReadAll(folder / "out/lock"), "held\n");
    // The run itself cleared the abandoned KILLED folder as well as its own.
    EXPECT_FALSE(fs::exists(temp + "KILLED"));
    EXPECT_FALSE(fs::exists(run.tempDir));
}

} // namespace
} // namespace zentova
