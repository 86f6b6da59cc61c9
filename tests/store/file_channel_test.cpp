// The file channel: atomic rewrites (also under a killed process), appends with flush, truncate
// and back-patching, buffered reads and writes of any size, and its errors.
#include "store/file_channel.h"

#include "common/exception.h"
#include "scratch_folder.h"
#include "store/damaged_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zentova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TScratchFolder;
using testing::WriteFileBytes;

// Fills `size` bytes from a Mersenne twister seeded with `seed`, keeping the low byte of each
// draw, so the same seed always yields the same bytes. Tests can therefore compare files byte for
// byte, and two seeds give contents that can be told apart.
std::string Pattern(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

// The names are sorted so that a comparison with an expected vector does not depend on the order
// the directory listing returns. Tests use this to show that no temporary file is left next to the
// data file.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The last write carries only the remainder: 10 bytes in chunks of 4 are written as 4, 4 and 2.
// Empty content makes no Write call at all.
void WriteInChunks(TFileChannel& file, const std::string& content, std::size_t chunk)
{
    for (std::size_t at = 0; at < content.size(); at += chunk)
        file.Write(content.data() + at, std::min(chunk, content.size() - at));
}

// Each test gets a fresh folder that is removed afterwards. m_path is declared after m_folder, so
// it is initialised after it, which its call to m_folder.Path() needs.
class FileChannelTest : public ::testing::Test {
protected:
    TScratchFolder m_folder;
    std::string m_path = m_folder.Path() + "SCN.dynamic";
};

TEST_F(FileChannelTest, ARewriteReplacesTheFileOnlyWhenClosed)
{
    // The old file gets mode 0640 so that the end of the test can show the rewrite kept it.
    WriteFileBytes(m_path, "old content");
    ::chmod(m_path.c_str(), 0640);

    TFileChannel file;
    file.OpenRewrite(m_path);
    file.Write("new", 3);
    // A flushed rewrite still leaves the old bytes under the name until Close, while FileSize
    // already counts the 3 pending bytes.
    file.Flush();
    EXPECT_EQ(ReadFileBytes(m_path), "old content");
    EXPECT_EQ(file.FileSize(), 3u);
    EXPECT_EQ(file.FileName(), m_path);
    file.Close();

    EXPECT_EQ(ReadFileBytes(m_path), "new");
    // Only the one name remains after Close, so whatever the rewrite wrote to has taken the data
    // file's place rather than staying beside it.
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{"SCN.dynamic"});
    struct stat info {};
    ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Closing twice is harmless; a rewrite of nothing leaves an empty file.
    file.Close();
    // Reopening the same channel after Close must work, and closing it with nothing written still
    // replaces the file, here with 0 bytes.
    file.OpenRewrite(m_path);
    file.Close();
    EXPECT_EQ(fs::file_size(m_path), 0u);
}

TEST_F(FileChannelTest, ASaveThatFailsHalfWayKeepsTheOldFile)
{
    const std::string big = Pattern(200 * 1024, 3);
    // The channel is destroyed by the throw without Close being called. The test expects that
    // destruction to drop the rewrite, not commit it.
    const auto failingSave = [&](const std::string& path) {
        TFileChannel file;
        file.OpenRewrite(path);
        WriteInChunks(file, big, 4000);
        throw EConvertError("bad value");
    };

    WriteFileBytes(m_path, "old content");
    EXPECT_THROW(failingSave(m_path), EConvertError);
    EXPECT_EQ(ReadFileBytes(m_path), "old content");

    // A file that did not exist before does not appear.
    EXPECT_THROW(failingSave(m_folder.Path() + "NEW.dynamic"), EConvertError);
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{"SCN.dynamic"});
}

TEST_F(FileChannelTest, ReadsAndWritesOfAnySizeCrossTheBuffersIntact)
{
    const std::string content = Pattern(300 * 1024 + 11, 5);
    // The write sizes include odd small ones, sizes just below, at and above 65536, and the whole
    // content at once, so writes end at many different offsets.
    const std::size_t writeChunks[] = {1, 7, 4096, 65535, 65536, 100000, 300 * 1024 + 11};
    const std::size_t readChunks[] = {65536, 1, 3, 100000, 65535, 300 * 1024 + 11};
    for (std::size_t writeChunk : writeChunks) {
        SCOPED_TRACE("write chunk " + std::to_string(writeChunk));
        TFileChannel writer;
        writer.OpenRewrite(m_path);
        WriteInChunks(writer, content, writeChunk);
        writer.Close();
        ASSERT_EQ(ReadFileBytes(m_path), content);

        // The read size is picked by the write size modulo the 6 read sizes. For example, write
        // chunk 7 gives 7 % 6 = 1, which reads 1 byte at a time.
        const std::size_t readChunk = readChunks[writeChunk % std::size(readChunks)];
        TFileChannel reader;
        reader.OpenRead(m_path);
        EXPECT_EQ(reader.FileSize(), content.size());
        std::string back;
        while (!reader.Eof()) {
            // Each read is capped at what remains, so the last one never passes the end, which
            // would throw. With 307211 bytes in reads of 100000, the last piece is 7211 bytes.
            std::string piece(std::min<std::uint64_t>(readChunk, reader.FileSize() - reader.Position()), '\0');
            reader.Read(piece.data(), piece.size());
            back += piece;
        }
        EXPECT_EQ(back, content);
    }

    // Skipping a block by its length, then reading on.
    TFileChannel reader;
    reader.OpenRead(m_path);
    // Seek takes an absolute offset, both forward past unread data and back to 3.
    reader.Seek(200000);
    char piece[5];
    reader.Read(piece, sizeof piece);
    EXPECT_EQ(std::string(piece, 5), content.substr(200000, 5));
    reader.Seek(3);
    reader.Read(piece, sizeof piece);
    EXPECT_EQ(std::string(piece, 5), content.substr(3, 5));
}

TEST_F(FileChannelTest, AnAppendWritesInPlaceAndCanCutATornTail)
{
    WriteFileBytes(m_path, "HEAD");
    TFileChannel file;
    // An append opens at the end of the existing bytes, so the position is 4, the length of
    // "HEAD".
    file.OpenAppend(m_path);
    EXPECT_EQ(file.Position(), 4u);
    EXPECT_EQ(file.FileSize(), 4u);

    file.Write("rec1", 4);
    file.Flush();
    EXPECT_EQ(ReadFileBytes(m_path), "HEADrec1");

    // A record that failed half-way is cut off again.
    file.Write("to", 2);
    file.Flush();
    // Truncate removes the 2 bytes of the torn record and leaves the position at the new end, 8,
    // so the next write continues there.
    file.Truncate(8);
    EXPECT_EQ(file.Position(), 8u);
    EXPECT_EQ(ReadFileBytes(m_path), "HEADrec1");

    // A block whose length is known only after its body: a placeholder, then patched.
    file.Write("\0\0", 2);
    file.Write("body", 4);
    const auto end = file.Position();
    file.Seek(8);
    file.Write("\x04\x00", 2);
    file.Seek(end);
    file.Write("!", 1);

    // What is written can be read back through the same channel.
    file.Seek(0);
    char head[4];
    file.Read(head, 4);
    EXPECT_EQ(std::string(head, 4), "HEAD");
    file.Close();
    // The literal is split after "\x00" because 'b' is a hex digit and would otherwise join the
    // escape. The length 15 is given because of the embedded zero byte.
    EXPECT_EQ(ReadFileBytes(m_path), std::string("HEADrec1\x04\x00" "body!", 15));

    // A missing file is created.
    const std::string fresh = m_folder.Path() + "DAT.dynamic";
    // The closed channel is reused for another file, and an append to a missing name creates it
    // empty.
    file.OpenAppend(fresh);
    EXPECT_EQ(file.FileSize(), 0u);
    file.Write("x", 1);
    file.Close();
    EXPECT_EQ(ReadFileBytes(fresh), "x");
}

TEST_F(FileChannelTest, AMissingFileOpensAsNothingAndIsNotCreated)
{
    TFileChannel file;
    // A missing file gives false and leaves the channel closed, and no file is made under the
    // name.
    EXPECT_FALSE(file.OpenReadIfExists(m_path));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(fs::exists(m_path));

    // An existing empty file does open, and it is at its end at once.
    WriteFileBytes(m_path, "");
    EXPECT_TRUE(file.OpenReadIfExists(m_path));
    EXPECT_TRUE(file.Eof());
}

TEST_F(FileChannelTest, FailuresNameTheFileAndTheOffset)
{
    WriteFileBytes(m_path, "0123456789");
    const std::string missing = m_folder.Path() + "USR.dynamic";
    const std::string noFolder = m_folder.Path() + "gone/CFG.dynamic";
    // Each case gives the quoted file name and the byte offset the error message must contain.
    struct TCase {
        const char* name;
        std::function<void(TFileChannel&)> act;
        std::string file;
        std::uint64_t offset;
    };
    // The expected offsets are: a read past the end reports 0, where that read began; a read after
    // Seek(10) reports 10; a seek to 11 reports the target; a write to a read channel reports its
    // position 2. Opening while open names the file already open.
    const std::vector<TCase> cases = {
        {"open a missing file", [&](auto& f) { f.OpenRead(missing); }, missing, 0},
        {"rewrite in a missing folder", [&](auto& f) { f.OpenRewrite(noFolder); }, noFolder, 0},
        {"append in a missing folder", [&](auto& f) { f.OpenAppend(noFolder); }, noFolder, 0},
        {"read past the end", [&](auto& f) { f.OpenRead(m_path); char b[11]; f.Read(b, 11); }, m_path, 0},
        {"read on after the end", [&](auto& f) { f.OpenRead(m_path); f.Seek(10); char b; f.Read(&b, 1); }, m_path, 10},
        {"seek past the end", [&](auto& f) { f.OpenRead(m_path); f.Seek(11); }, m_path, 11},
        {"write to a file opened for reading", [&](auto& f) { f.OpenRead(m_path); f.Seek(2); f.Write("x", 1); },
         m_path, 2},
        {"read from a rewrite", [&](auto& f) { f.OpenRewrite(m_path); char b; f.Read(&b, 1); }, m_path, 0},
        {"truncate a rewrite", [&](auto& f) { f.OpenRewrite(m_path); f.Truncate(0); }, m_path, 0},
        {"truncate beyond the end", [&](auto& f) { f.OpenAppend(m_path); f.Truncate(12); }, m_path, 12},
        {"open while another file is open", [&](auto& f) { f.OpenRead(m_path); f.OpenRead(missing); }, m_path, 0},
    };
    // Each case gets its own fresh channel. No exception adds a failure, and an exception other
    // than EInOutError escapes and fails the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFileChannel file;
        try {
            c.act(file);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("\"" + c.file + "\""), std::string::npos) << message;
            EXPECT_NE(message.find("at byte " + std::to_string(c.offset)), std::string::npos) << message;
        }
    }
    // None of this touched the file.
    EXPECT_EQ(ReadFileBytes(m_path), "0123456789");

    // A channel that was never opened throws EInOutError both for a query and for a write.
    TFileChannel closed;
    EXPECT_THROW(closed.FileSize(), EInOutError);
    EXPECT_THROW(closed.Write("x", 1), EInOutError);
}

// A save killed at any moment (the process dies, nothing is cleaned up) leaves either the old or
// the new file, byte for byte.
// The modes of what the channel makes: in a folder its group may write (a shop's shared data
// folder) every new file is the group's to read and write whatever the login's umask; a rewrite
// keeps the old file's mode, read from the old file itself, never from what a link there names.
TEST_F(FileChannelTest, FilesMadeInASharedFolderAreTheGroupsAndARewriteKeepsTheOldFilesMode)
{
    // Mask 077 would strip every group bit from new files, so the group modes expected below show
    // the channel sets modes itself. The old mask is put back at the end.
    const mode_t previousMask = ::umask(077);
    // lstat reads the entry itself, so a link's own mode is seen, not its target's. 07777 also
    // keeps the setuid, setgid and sticky bits.
    const auto mode = [](const std::string& path) {
        struct stat status {};
        ::lstat(path.c_str(), &status);
        return status.st_mode & 07777;
    };
    const auto rewrite = [](const std::string& path, const std::string& bytes) {
        TFileChannel file;
        file.OpenRewrite(path);
        file.Write(bytes.data(), bytes.size());
        file.Close();
    };
    const std::string outside = m_folder.Path() + "outside";
    WriteFileBytes(outside, "not data");
    ::chmod(outside.c_str(), 0644);
    // In the shared folder (0775), new files get 0660, and an old 0640 file comes back as 0660. In
    // the private folder (0700), new files get 0600, and an old 0604 keeps 0604.
    const struct {
        const char* name;
        mode_t folderMode;
        mode_t appended;
        mode_t rewrittenNew;
        mode_t oldMode;
        mode_t rewrittenOld;
    } cases[] = {
        {"shared", 0775, 0660, 0660, 0640, 0660},
        {"private", 0700, 0600, 0600, 0604, 0604},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = m_folder.Path() + c.name + "/";
        // chmod after creation gives the folder its exact mode in spite of the 077 mask.
        fs::create_directories(folder);
        ::chmod(folder.c_str(), c.folderMode);
        TFileChannel append;
        append.OpenAppend(folder + "DAT.dynamic");
        append.Write("x", 1);
        append.Close();
        EXPECT_EQ(mode(folder + "DAT.dynamic"), c.appended);
        rewrite(folder + "SET.dynamic", "new");
        EXPECT_EQ(mode(folder + "SET.dynamic"), c.rewrittenNew);
        WriteFileBytes(folder + "CFG.dynamic", "old");
        ::chmod((folder + "CFG.dynamic").c_str(), c.oldMode);
        rewrite(folder + "CFG.dynamic", "new");
        EXPECT_EQ(mode(folder + "CFG.dynamic"), c.rewrittenOld);
        // A link at the name: it is moved aside and told, and the new file is a file of the
        // folder, with no mode of the link's.
        fs::create_symlink(outside, folder + "PAY.dynamic");
        std::vector<std::string> told;
        // Reports are collected in `told`, and the reporter is reset to an empty function
        // afterwards.
        SetDamageReporter([&](const std::string& text) { told.push_back(text); });
        rewrite(folder + "PAY.dynamic", "payment types");
        SetDamageReporter({});
        // Exactly one report must arrive. rfind with position 0 checks that the message starts
        // with the given text.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].rfind("The data file \"" + folder + "PAY.dynamic\" was a link to another place", 0), 0u)
            << told[0];
        // The link itself is moved to the name plus ".damaged". The name then holds a regular file
        // with the mode of a new file, not the outside file's 0644.
        EXPECT_TRUE(fs::is_symlink(folder + "PAY.dynamic.damaged"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + "PAY.dynamic")));
        EXPECT_EQ(mode(folder + "PAY.dynamic"), c.rewrittenNew);
        EXPECT_EQ(ReadFileBytes(folder + "PAY.dynamic"), "payment types");
    }
    ::umask(previousMask);
    // The file the link pointed to keeps both its bytes and its mode.
    EXPECT_EQ(ReadFileBytes(outside), "not data");
    EXPECT_EQ(mode(outside), 0644u);
}

// No open follows a link or takes another kind of entry for a data file: reading, appending
// and the existence test see the entry itself, and the error names what it is.
TEST_F(FileChannelTest, ALinkOrAnEntryThatIsNoFileIsNeverOpened)
{
    const std::string outside = m_folder.Path() + "outside";
    WriteFileBytes(outside, "not data");
    const std::string link = m_folder.Path() + "DAT.dynamic";
    const std::string second = m_folder.Path() + "SCN.dynamic";
    const std::string pipe = m_folder.Path() + "PER.dynamic";
    // The test makes a link, a second hard link to the outside file, a named pipe and the folder
    // itself, each of which some open might otherwise take for a data file.
    fs::create_symlink(outside, link);
    fs::create_hard_link(outside, second);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* problem;
    } cases[] = {
        {link, "it is a link, and a data file is never opened through a link"},
        {second, "it is a second name (a hard link) of a file elsewhere"},
        {pipe, "it is a device or another special file, not a file"},
        {m_folder.Path(), "it is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Path() ends with "/", which is dropped so the folder is named like a file.
        const std::string path = c.path.back() == '/' ? c.path.substr(0, c.path.size() - 1) : c.path;
        // The existence test reports every one of these entries as present, while the opens below
        // refuse them.
        EXPECT_TRUE(DataFileExists(path));
        // Mode 0 tries OpenReadIfExists and mode 1 tries OpenAppend. Both must throw with the text
        // that names the kind of entry.
        for (int mode = 0; mode < 2; ++mode) {
            TFileChannel file;
            try {
                if (mode == 0)
                    file.OpenReadIfExists(path);
                else
                    file.OpenAppend(path);
                ADD_FAILURE() << "opened";
            } catch (const EInOutError& error) {
                EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
            }
        }
    }
    // Neither the link nor the hard link let any open change the outside file.
    EXPECT_EQ(ReadFileBytes(outside), "not data");
}

TEST_F(FileChannelTest, AKilledSaveLeavesTheOldOrTheNewFile)
{
    // The two contents differ in seed and in size (3 MiB and 5 MiB + 13), so a mix of the two
    // cannot equal either one.
    const std::string contents[2] = {Pattern(3 * 1024 * 1024, 1), Pattern(5 * 1024 * 1024 + 13, 2)};
    const auto save = [&](const std::string& content) {
        TFileChannel file;
        file.OpenRewrite(m_path);
        WriteInChunks(file, content, 1000);
        file.Close();
    };
    save(contents[0]);
    // One full save is timed to size the window in which the kills fall.
    const auto start = std::chrono::steady_clock::now();
    save(contents[1]);
    const auto took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();

    std::mt19937 random(20240601);
    // The sleep before a kill is uniform in [0, reach). For example, with took = 10000 µs, reach =
    // 17000 µs, so some kills land inside the save and some after it.
    double reach = 1.5 * took + 2000;
    int current = 1;
    int killedMidSave = 0;
    int finished = 0;
    // The loop runs at least 40 rounds and keeps going until both a mid-save kill and a finished
    // save have been seen, with at most 300 rounds.
    for (int round = 0; round < 300 && (round < 40 || killedMidSave == 0 || finished == 0); ++round) {
        // Each round saves the other content, so a finished save changes the file.
        const int next = 1 - current;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child saves and leaves with _exit, so none of its destructors run, including the
        // fixture's folder removal.
        if (child == 0) {
            save(contents[next]);
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(
            static_cast<long>(std::uniform_real_distribution<double>(0, reach)(random))));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const std::string now = ReadFileBytes(m_path);
        ASSERT_TRUE(now == contents[0] || now == contents[1])
            << "round " << round << ": a torn file of " << now.size() << " bytes";
        // current follows whichever content is now on disk. A round counts as finished when that
        // is the content the child was saving.
        current = now == contents[0] ? 0 : 1;
        finished += current == next ? 1 : 0;
        // A temporary file left behind shows the kill fell inside the save.
        for (const auto& name : FolderEntries(m_folder.Path())) {
            if (name != "SCN.dynamic") {
                ++killedMidSave;
                fs::remove(m_folder.Path() + name);
            }
        }
        // If no save has finished after 40 rounds, the window grows by half each round until one
        // does.
        if (round >= 40 && finished == 0)
            reach *= 1.5;
    }
    EXPECT_GT(killedMidSave, 0);
    EXPECT_GT(finished, 0);
}

} // namespace
} // namespace zentova
