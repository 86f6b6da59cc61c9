/*
 * Exercises the encrypted resource container. TREFCWriter builds an image and TREFC opens it from
 * a memory stream or from a file; the tests also lay containers out by hand to probe lookups and
 * damage. An image is a 4-byte little-endian entry count, then one kREFCEntrySize-byte slot per
 * entry, then a data area of UnalignBits output. Each slot holds a length-prefixed name and 32-bit
 * start and size fields at slot offsets 256 and 264, with starts counted from the data area. Later
 * tests cover the helpers that split a path at a container extension and unpack an entry into a
 * temporary file.
 */
#include "common/bit_scrambler.h"
#include "common/builtin_keys.h"
#include "common/refc_container.h"
#include "common/refc_paths.h"
#include "common/refc_writer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>

namespace zentova {
namespace {

// A fixed salt and 64-bit key, so every test encrypts and decrypts alike; OpenBytes uses this key
// by default.
TAlignmentKey TestKey()
{
    TAlignmentKey key(TKeySalt{2, 7, 1, 8, 2, 8, 1, 8});
    key.SetKey64(0x1122334455667788ull);
    return key;
}

// Writes the low 32 bits little-endian, so -1 is stored as four 0xFF bytes, which GetInt32
// sign-extends back to -1.
void PutInt32(std::string& bytes, size_t at, int64_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + static_cast<size_t>(k)] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * k));
}

int64_t GetInt32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int k = 0; k < 4; ++k)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + static_cast<size_t>(k)])) << (8 * k);
    return static_cast<int32_t>(value);
}

struct TRawEntry {
    std::string name;
    int64_t start, size;
};

// A container laid out by hand: count, directory, data area.
std::string RawContainer(int64_t count, const std::vector<TRawEntry>& entries, const std::string& data)
{
    // Leaves room for the count and one slot per given entry. The count written may differ from
    // entries.size(), which lets tests claim more entries than are present.
    std::string bytes(4 + entries.size() * kREFCEntrySize, '\0');
    PutInt32(bytes, 0, count);
    for (size_t k = 0; k < entries.size(); ++k) {
        const size_t at = 4 + k * kREFCEntrySize;
        bytes[at] = static_cast<char>(entries[k].name.size());
        // The name is copied exactly as given, so a '/' stays a '/' here, whereas TREFCWriter
        // stores backslashes.
        bytes.replace(at + 1, entries[k].name.size(), entries[k].name);
        PutInt32(bytes, at + 256, entries[k].start);
        PutInt32(bytes, at + 264, entries[k].size);
    }
    return bytes + data;
}

std::unique_ptr<TREFC> OpenBytes(const std::string& bytes, const TAlignmentKey& key = TestKey())
{
    // "Test.refc" is the container name that the damage messages quote.
    return std::make_unique<TREFC>(std::make_unique<TMemoryStream>(bytes), "Test.refc", nullptr, key);
}

// Runs the action and returns the text of any Exception it throws, or "(no error)", so messages
// can be compared in full.
std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(REFCTest, WriterAndReaderAgreeByteForByte)
{
    TREFCWriter writer(TestKey());
    writer.Add("main.bmp", std::string(100, 'm'));
    writer.Add("pictures/empty.txt", "");
    writer.Add("report.xls", std::string(64, 'r'));
    const std::string image = writer.Image();

    ASSERT_EQ(GetInt32(image, 0), 3);
    const size_t dataArea = 4 + 3 * kREFCEntrySize;
    // Entries follow each other: 100 bytes → 128 + 4, 0 → 4, 64 → 64 + 4.
    const int64_t starts[] = {0, 132, 136};
    const int64_t sizes[] = {132, 4, 68};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(GetInt32(image, 4 + k * kREFCEntrySize + 256), starts[k]);
        EXPECT_EQ(GetInt32(image, 4 + k * kREFCEntrySize + 264), sizes[k]);
    }
    // The second slot's length byte is 18, and its '/' is stored as '\'.
    EXPECT_EQ(image[4 + kREFCEntrySize], static_cast<char>(18));
    EXPECT_EQ(image.substr(4 + kREFCEntrySize + 1, 18), "pictures\\empty.txt");
    EXPECT_EQ(image.size(), dataArea + 132 + 4 + 68);
    std::string restored;
    // Decrypting the first entry's 132 stored bytes directly with AlignBits gives back the 100
    // plain bytes, so the stored size includes the padding and trailer.
    ASSERT_TRUE(AlignBits(std::string_view(image).substr(dataArea, 132), restored, TestKey()));
    EXPECT_EQ(restored, std::string(100, 'm'));

    auto refc = OpenBytes(image);
    ASSERT_EQ(refc->Count(), 3);
    EXPECT_EQ(refc->Entry(1).name, "pictures\\empty.txt");
    EXPECT_EQ(refc->ReadEntry("main.bmp"), std::string(100, 'm'));
    EXPECT_EQ(refc->ReadEntry("pictures/empty.txt"), "");
    // Lookup ignores case and accepts '/' for a stored '\'.
    EXPECT_EQ(refc->ReadEntry("REPORT.XLS"), std::string(64, 'r'));
}

TEST(REFCTest, NamesAreFoundWithoutLeadingDotsSeparatorsOrCase)
{
    // Each short payload encrypts to 68 bytes, so the three entries start at 0, 68 and 136.
    const std::string data = UnalignBits("one", TestKey()) + UnalignBits("two", TestKey()) + UnalignBits("three", TestKey());
    const auto refc = OpenBytes(RawContainer(
        3, {{"main.bmp", 0, 68}, {"pictures/main.bmp", 68, 68}, {"MAIN.BMP", 136, 68}}, data));
    struct Case {
        const char* request;
        int index;
    };
    // Leading '.', '..' and separators are stripped and case is ignored. All the "main.bmp"
    // requests here land on index 0, the first of the two names that differ only in case. The raw
    // '/' in slot 1 is found through '\' and '/' alike.
    const Case cases[] = {
        {".\\Main.BMP", 0}, {"main.bmp", 0}, {"/main.bmp", 0}, {"..\\..\\MAIN.bmp", 0},
        {"pictures\\main.bmp", 1}, {"pictures/MAIN.BMP", 1}, {"./pictures\\main.bmp", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refc->GetPositionInFAT(c.request), c.index) << c.request;

    // A bare folder name, a name without its extension and a request that is empty after stripping
    // all fail, with the name quoted as given.
    const char* unknown[] = {"missing.bmp", "", ".\\", "main", "pictures"};
    for (const char* name : unknown)
        EXPECT_EQ(MessageOf([&] { refc->GetPositionInFAT(name); }), std::string("Invalid Filename: '") + name + "'");
    // PrepareFile reports an unknown name as EREFCError.
    EXPECT_THROW(refc->PrepareFile("missing.bmp"), EREFCError);
}

TEST(REFCTest, DamagedContainersGiveErrorsNamingTheContainer)
{
    const std::string image = UnalignBits("content", TestKey());
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // Fewer than 4 bytes means there is no count at all. Counts of -1 and 2147483647 are both
    // reported as a directory that is cut short.
    const Case cases[] = {
        {"no count", "\x01\x00", "Container 'Test.refc' is damaged: it has no directory."},
        {"truncated directory", RawContainer(3, {{"a", 0, 68}}, image),
         "Container 'Test.refc' is damaged: its directory of 3 entries is cut short."},
        {"negative count", RawContainer(-1, {}, ""),
         "Container 'Test.refc' is damaged: its directory of -1 entries is cut short."},
        {"huge count", RawContainer(0x7FFFFFFF, {}, image),
         "Container 'Test.refc' is damaged: its directory of 2147483647 entries is cut short."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf([&] { OpenBytes(c.bytes); }), c.message) << c.what;
    }

    // The directory itself is sound, but one entry runs one byte past the data area and another
    // starts before it. Opening succeeds; the error comes from PrepareFile, and the good entry
    // stays readable even though all three share the same data.
    const auto refc = OpenBytes(RawContainer(
        3, {{"past.end", 0, 69}, {"negative", -4, 68}, {"good", 0, 68}}, image));
    EXPECT_EQ(MessageOf([&] { refc->PrepareFile("past.end"); }),
              "Container 'Test.refc' is damaged: entry 'past.end' lies outside the file.");
    EXPECT_EQ(MessageOf([&] { refc->PrepareFile("negative"); }),
              "Container 'Test.refc' is damaged: entry 'negative' lies outside the file.");
    EXPECT_EQ(refc->ReadEntry("good"), "content");
}

TEST(REFCTest, EntryWithABadTrailerReadsAsEmpty)
{
    std::string image = UnalignBits("content", TestKey());
    // Overwriting the last four bytes with a value the entry cannot hold makes the entry read as
    // zero bytes rather than raise an error.
    PutInt32(image, image.size() - 4, 65); // more than one block
    const auto refc = OpenBytes(RawContainer(1, {{"bad", 0, 68}}, image));
    EXPECT_EQ(refc->PrepareFile("bad").GetSize(), 0);
    EXPECT_EQ(refc->ReadEntry("bad"), "");
}

TEST(REFCTest, PreparedEntryLifetime)
{
    TREFCWriter writer(TestKey());
    writer.Add("a", "first");
    writer.Add("b", "second");
    const auto refc = OpenBytes(writer.Image());
    // Nothing has been prepared yet, so there is no current data.
    EXPECT_EQ(refc->GetCurrentData(), nullptr);
    TEncryptedStream& a = refc->PrepareFile("a");
    EXPECT_TRUE(a.ReadOnly());
    EXPECT_EQ(a.ReadRest(), "first");
    // The current data reports position 0 even after the prepared stream was read to its end.
    EXPECT_EQ(refc->GetCurrentData()->GetPosition(), 0);
    EXPECT_EQ(refc->GetCurrentData()->ReadRest(), "first");
    // Preparing another entry replaces the current data.
    EXPECT_EQ(refc->PrepareFile("b").ReadRest(), "second");
    EXPECT_EQ(refc->GetCurrentData()->ReadRest(), "second");
    // ClearBuffers drops the prepared entry.
    refc->ClearBuffers();
    EXPECT_EQ(refc->GetCurrentData(), nullptr);
}

TEST(REFCTest, WriterRefusesNamesTheReaderCouldNotFind)
{
    TREFCWriter writer(TestKey());
    writer.Add("Pictures/Main.bmp", "x");
    // Each of these is refused: an empty name, a leading '.', a leading '/' or '\', a
    // 256-character name too long for the one length byte, and a name that matches an existing one
    // once separators and case are normalised.
    const std::string refused[] = {"", ".hidden", "/rooted", "\\rooted", std::string(256, 'n'), "pictures\\MAIN.BMP"};
    for (const std::string& name : refused)
        EXPECT_THROW(writer.Add(name, "y"), EREFCError) << name;
    // Refused adds leave the writer's entry count unchanged.
    EXPECT_EQ(writer.Count(), 1);
}

// Each test gets a fresh QTemporaryDir, which is removed when the fixture is destroyed.
class REFCFileTest : public ::testing::Test {
protected:
    std::string Folder() const { return m_folder.path().toStdString(); }
    QTemporaryDir m_folder;
};

TEST_F(REFCFileTest, OpeningAddsTheExtensionAndReportsProgress)
{
    TREFCWriter writer(ResourceKey());
    const std::string picture(10000, 'p');
    writer.Add("ap0.bmp", picture);
    writer.Save(Folder() + "/LoadingRes.refc");

    std::vector<int> reports;
    // When the extension is left out, the reader appends ".refc". The callback receives
    // percentages that start at 0, end at 100 and never fall.
    TREFC refc(Folder() + "/LoadingRes", [&](int percent) { reports.push_back(percent); }, ResourceKey());
    EXPECT_EQ(refc.FileName(), Folder() + "/LoadingRes.refc");
    EXPECT_EQ(refc.ReadEntry("ap0.bmp"), picture);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

    // A missing file raises EFOpenError rather than EREFCError.
    EXPECT_THROW(TREFC(Folder() + "/Missing", nullptr, ResourceKey()), EFOpenError);
}

TEST_F(REFCFileTest, ContainerPathsSplitAtARegisteredExtension)
{
    struct Case {
        std::string path;
        bool split;
        std::string container, entry;
    };
    // The split falls at the extension and the entry keeps its leading separator; extension
    // matching ignores case. A container path with nothing after it, or a path with no registered
    // extension, does not split.
    const Case cases[] = {
        {"/opt/Qel/Installer.refc\\License.txt", true, "/opt/Qel/Installer.refc", "\\License.txt"},
        {"Installer.REFC/sub/File.TXT", true, "Installer.REFC", "/sub/File.TXT"},
        {"/opt/Qel/Installer.refc", false, "", ""},
        {"/opt/Qel/License.txt", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string container, entry;
        EXPECT_EQ(SplitREFCPath(c.path, container, entry), c.split) << c.path;
        if (c.split) {
            EXPECT_EQ(container, c.container);
            EXPECT_EQ(entry, c.entry);
        }
    }
    std::string container, entry;
    EXPECT_FALSE(SplitREFCPath("Setup.pak\\a.txt", container, entry));
    // Registering ".PAK" in capitals makes a lower-case ".pak" path split.
    RegisterREFCExtension(".PAK");
    EXPECT_TRUE(SplitREFCPath("Setup.pak\\a.txt", container, entry));
    EXPECT_EQ(container, "Setup.pak");
}

TEST_F(REFCFileTest, ResolvingAContainerPathUnpacksTheEntry)
{
    TREFCWriter installer(ContainerKey());
    installer.Add("License.txt", "Licence text");
    installer.Add("commands/before.txt", "echo");
    installer.Save(Folder() + "/Installer.refc");
    TREFCWriter package(PackageKey());
    package.Add("Zentova", "program");
    package.Save(Folder() + "/PackageData.bundle");
    // Unpacked entries go to new folders under the temporary folder: keep them in this test's.
    const char* oldTemporary = std::getenv("TMPDIR");
    const std::string savedTemporary = oldTemporary ? oldTemporary : "";
    ::setenv("TMPDIR", Folder().c_str(), 1);

    // Lookup ignores case, and the unpacked file takes the stored name "License.txt".
    const std::string licence = ResolveREFCPath(Folder() + "/Installer.refc\\license.TXT");
    EXPECT_NE(licence.find("/License.txt"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(licence), "Licence text");
    EXPECT_EQ(ReadFileBytes(ResolveREFCPath(Folder() + "/Installer.refc\\commands\\before.txt")), "echo");

    const TAlignmentKey packageKey = PackageKey();
    // Other containers need their extension and key passed in.
    const std::string program = ResolveREFCPath(Folder() + "/PackageData.bundle\\Zentova", ".bundle", &packageKey);
    EXPECT_EQ(ReadFileBytes(program), "program");

    // A path with no container in it comes back unchanged. A container path naming an absent entry
    // raises EREFCError.
    EXPECT_EQ(ResolveREFCPath(Folder() + "/plain.txt"), Folder() + "/plain.txt");
    EXPECT_THROW(ResolveREFCPath(Folder() + "/Installer.refc\\missing.txt"), EREFCError);
    // Puts TMPDIR back, or removes it if it was unset, so later tests see the old temporary
    // folder.
    if (oldTemporary)
        ::setenv("TMPDIR", savedTemporary.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

} // namespace
} // namespace zentova

namespace zentova {
namespace {

// Backslashes become '/' under the folder. Empty names, rooted names, '..', empty or '.'
// components and a trailing separator are all refused.
TEST(REFCPathTest, EntryTargetsStayInsideTheFolder)
{
    EXPECT_EQ(EntryTargetPath("/opt/zentova", "static\\LoadingRes.refc"), "/opt/zentova/static/LoadingRes.refc");
    EXPECT_EQ(EntryTargetPath("/opt/zentova", "Zentova"), "/opt/zentova/Zentova");
    const char* refused[] = {"", "\\etc\\passwd", "/etc/passwd", "sub\\..\\..\\x", "..", "a\\\\b", "a\\.\\b", "dir\\"};
    for (const char* name : refused)
        EXPECT_THROW(EntryTargetPath("/opt/zentova", name), EREFCError) << name;
}

} // namespace
} // namespace zentova
