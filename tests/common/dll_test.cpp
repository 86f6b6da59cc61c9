/*
 * Checks TDll loading: a library is copied into a private folder under a DLLData directory beneath
 * one of two temporary roots, loaded from there, and the copy's folder is removed when the TDll
 * goes away. Producers registered with AddCodeLoad write a library file on demand, matched by file
 * name regardless of case, and CodeLoadCompat uses them to place files in a new temporary folder
 * or at the given path. Failures throw EDllError with set texts, missing entry points go to the
 * message box handler, and copies keep out of folders reached through links.
 */
#include "common/dll.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace zentova {
namespace {
namespace fs = std::filesystem;

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size check comes first, since a tail longer than the text would make the start offset
    // wrap around.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Every test loads through its own temporary roots, so runs in parallel never meet.
class DllTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Process id plus test name makes the root unique; it is removed first in case an earlier
        // run left it behind.
        m_root = fs::temp_directory_path() / ("zentova-dll-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "primary");
        fs::create_directories(m_root / "fallback");
        // The loader uses these two roots instead of its usual ones until they are set again.
        SetDllTempRoots((m_root / "primary").string(), (m_root / "fallback").string());
        // Message boxes are recorded rather than shown, so a test can check their text and
        // caption.
        SetDllMessageBoxHandler([this](const std::string& text, const std::string& caption) {
            m_boxes.emplace_back(text, caption);
        });
    }
    void TearDown() override
    {
        // Cleared before the fixture goes, since the handler captures this.
        SetDllMessageBoxHandler(nullptr);
        fs::remove_all(m_root);
    }
    // Private copies currently present under a root's DLLData folder.
    int CopiesUnder(const char* root) const
    {
        int count = 0;
        const fs::path folder = m_root / root / "DLLData";
        // A folder never created counts as zero; only regular files are counted, not their
        // folders.
        if (fs::exists(folder))
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                count += entry.is_regular_file();
        return count;
    }

    fs::path m_root;
    std::vector<std::pair<std::string, std::string>> m_boxes;
};

TEST_F(DllTest, LoadsAPrivateCopyAndRemovesItAfterwards)
{
    // The design names libraries with ".dll"; the loader swaps in the platform's extension.
    const std::string asNamed = fs::path(ZENTOVA_TEST_DLL_FIXTURE).replace_extension(".dll").string();
    std::string copy;
    {
        TDll dll(asNamed);
        copy = dll.Path();
        // Copied and a path under primary/DLLData show the library is loaded from a copy, not from
        // the fixture's own path.
        EXPECT_TRUE(dll.Copied());
        EXPECT_NE(copy, std::string(ZENTOVA_TEST_DLL_FIXTURE));
        EXPECT_EQ(copy.rfind((m_root / "primary" / "DLLData").string(), 0), 0u) << copy;
        EXPECT_TRUE(fs::exists(copy));

        int (*answer)() = nullptr;
        dll.AssignProc(answer, "ZentovaFixtureAnswer");
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);

        // Starts non-null so the test sees AssignProc clear the pointer when the entry is missing.
        int (*missing)() = reinterpret_cast<int (*)()>(1);
        dll.AssignProc(missing, "NoSuchEntryPoint");
        EXPECT_EQ(missing, nullptr);
        ASSERT_EQ(m_boxes.size(), 1u);
        // The text is the entry name and the caption "assign failed".
        EXPECT_EQ(m_boxes[0], std::make_pair(std::string("NoSuchEntryPoint"), std::string("assign failed")));
    }
    // Leaving the scope destroys the TDll, which removes the folder holding the copy.
    EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
}

TEST_F(DllTest, ReportsFailuresWithTheirTexts)
{
    const std::string absent = (m_root / "absent.so").string();
    try {
        TDll dll(absent);
        FAIL() << "loaded a missing library";
    } catch (const EDllError& error) {
        const std::string text = error.what();
        const std::string prefix = "Failed to copy from " + absent + " to " + (m_root / "primary" / "DLLData").string();
        // The copy goes first to the primary DLLData folder; the message starts with both paths
        // and ends with the file name and a full stop.
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
        EXPECT_TRUE(EndsWith(text, "/absent.so.")) << text;
    }

    // A producer that writes nothing leaves the target missing.
    AddCodeLoad("Silent.so", [](const std::string&) {});
    try {
        // Registered as "Silent.so" and requested as "silent.so": the producer is found regardless
        // of case, writes nothing, so the copy never appears.
        TDll dll((m_root / "silent.so").string());
        FAIL() << "loaded a library nobody wrote";
    } catch (const EDllError& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("File " + (m_root / "primary" / "DLLData").string(), 0), 0u) << text;
        EXPECT_TRUE(EndsWith(text, "/silent.so does not exist!")) << text;
    }

    // A file that is not a library fails under both roots, and neither keeps a copy.
    AddCodeLoad("garbage.so", [](const std::string& target) { std::ofstream(target) << "not a library"; });
    const std::string garbage = (m_root / "garbage.so").string();
    try {
        TDll dll(garbage);
        FAIL() << "loaded a file that is not a library";
    } catch (const EDllError& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("TDll Error: Failed to load: " + garbage + ". OS says: ", 0), 0u) << text;
        // The text after "OS says: " comes from the platform and is only required to be present.
        EXPECT_GT(text.size(), ("TDll Error: Failed to load: " + garbage + ". OS says: ").size());
    }
    // The fallback DLLData folder exists, so the loader tried the second root after the first
    // failed; neither keeps a copy.
    EXPECT_TRUE(fs::exists(m_root / "fallback" / "DLLData"));
    EXPECT_EQ(CopiesUnder("primary"), 0);
    EXPECT_EQ(CopiesUnder("fallback"), 0);
}

TEST_F(DllTest, RegisteredProducersWriteTheFileWhateverTheCase)
{
    int produced = 0;
    AddCodeLoad("Produced-Fixture.so", [&produced](const std::string& target) {
        ++produced;
        fs::copy_file(ZENTOVA_TEST_DLL_FIXTURE, target);
    });
    // "other.so" matches no registered name, so CodeLoad returns false without calling the
    // producer.
    EXPECT_FALSE(CodeLoad((m_root / "other.so").string()));
    EXPECT_EQ(produced, 0);

    {
        // The folder "nowhere" does not exist, and the name differs in case and ends in ".dll",
        // yet the producer supplies the library.
        TDll dll((m_root / "nowhere" / "PRODUCED-fixture.dll").string());
        int (*answer)() = nullptr;
        dll.AssignProc(answer, "ZentovaFixtureAnswer");
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
    }
    EXPECT_EQ(produced, 1);

    // NewTempFolder puts the file in a fresh folder under the primary root and keeps the spelling
    // of the requested name.
    const std::string fresh = CodeLoadCompat("produced-fixture.so", TCodeLoadPlace::NewTempFolder);
    EXPECT_EQ(fresh.rfind((m_root / "primary").string(), 0), 0u) << fresh;
    EXPECT_EQ(fs::path(fresh).filename(), "produced-fixture.so");
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ(produced, 2);

    const std::string given = (m_root / "given" / "produced-fixture.so").string();
    // AsGiven writes to exactly the path passed and returns it, although the test never created
    // its "given" folder.
    EXPECT_EQ(CodeLoadCompat(given, TCodeLoadPlace::AsGiven), given);
    EXPECT_TRUE(fs::exists(given));
    EXPECT_EQ(produced, 3);

    // Without a producer the existing file is copied into the new folder.
    const std::string copied = CodeLoadCompat(ZENTOVA_TEST_DLL_FIXTURE, TCodeLoadPlace::NewTempFolder);
    EXPECT_NE(copied, std::string(ZENTOVA_TEST_DLL_FIXTURE));
    // Equal sizes show the copy is of the fixture itself.
    EXPECT_EQ(fs::file_size(copied), fs::file_size(ZENTOVA_TEST_DLL_FIXTURE));
}

// Without roots of its own the loader copies into the per-user temporary folder, never into a
// shared one; and a "DLLData" that another account planted as a link is not written through.
TEST_F(DllTest, CopiesStayInFoldersOfThisUser)
{
    const char* savedTemp = std::getenv("TMPDIR");
    // Copied at once because setenv below may invalidate the pointer getenv returned.
    const std::string saved = savedTemp ? savedTemp : "";
    const fs::path temp = m_root / "tmp";
    fs::create_directories(temp);
    ::setenv("TMPDIR", temp.c_str(), 1);
    // An empty primary root makes the loader use the per-user temporary folder taken from TMPDIR.
    SetDllTempRoots("", (m_root / "fallback").string());
    std::string copy;
    {
        TDll dll(ZENTOVA_TEST_DLL_FIXTURE);
        copy = dll.Path();
    }
    // Restored right after the load, before any check, so the rest of the run sees the previous
    // TMPDIR again.
    if (savedTemp)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    // The copy lies in a DLLData folder under a ZENTOVACC folder of the temporary folder, not in a
    // DLLData directly inside it.
    EXPECT_EQ(copy.rfind((temp / "ZENTOVACC").string(), 0), 0u) << copy;
    EXPECT_NE(copy.find("/DLLData/"), std::string::npos) << copy;
    EXPECT_FALSE(fs::exists(temp / "DLLData"));

    // The primary root's "DLLData" leads elsewhere: the copy is made under the fallback root.
    SetDllTempRoots((m_root / "primary").string(), (m_root / "fallback").string());
    fs::create_directories(m_root / "elsewhere");
    // primary/DLLData is now a link to another folder.
    fs::create_directory_symlink(m_root / "elsewhere", m_root / "primary" / "DLLData");
    {
        TDll dll(ZENTOVA_TEST_DLL_FIXTURE);
        EXPECT_EQ(dll.Path().rfind((m_root / "fallback" / "DLLData").string(), 0), 0u) << dll.Path();
        // Nothing was written through the link.
        EXPECT_TRUE(fs::is_empty(m_root / "elsewhere"));
        // The copy's folder gives read, write and execute to its owner and nothing to group or
        // others.
        EXPECT_EQ(fs::status(fs::path(dll.Path()).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    }
}

} // namespace
} // namespace zentova
