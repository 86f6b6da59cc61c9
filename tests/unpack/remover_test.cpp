// The folder remover program on a Start menu in a private folder: what it removes, what it must
// leave, and the names it refuses.
#include "unpack/folder_remover.h"
#include "unpack_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/mount.h>
#include <unistd.h>

namespace zentova {
namespace {

// The remover is run as a separate program from the distribution folder, so each case sees only
// its exit code, its standard error and what it left on disk.
const std::string kRemover = std::string(ZENTOVA_DIST_DIR) + "/remover";

// applications/Zentova/{Zentova.desktop, .hidden, Reports/Summary.desktop, Tools/Config.desktop,
// Tools/outside -> ../../../outside}, applications/Other/x.desktop, outside/keep.txt,
// applications/Linked -> ../outside.
void MakeTree(const TTestFolder& folder)
{
    // The trailing slash lets names be appended directly, and WriteAll creates every missing
    // parent folder, so writing a file also builds the subfolders above it.
    const std::string menu = folder / "data/applications/";
    WriteAll(menu + "Zentova/Zentova.desktop", "a");
    WriteAll(menu + "Zentova/.hidden", "h");
    WriteAll(menu + "Zentova/Reports/Summary.desktop", "s");
    WriteAll(menu + "Zentova/Tools/Config.desktop", "c");
    WriteAll(menu + "Other/x.desktop", "x");
    WriteAll(folder / "outside/keep.txt", "k");
    WriteAll(folder / "outside/Sub/inner.txt", "i");
    // This link inside the group points outside the Start menu: removing Zentova or Zentova/Tools
    // must delete the link itself while outside/keep.txt and outside/Sub stay.
    fs::create_directory_symlink(folder / "outside", menu + "Zentova/Tools/outside");
    // A group that is itself a link, used by the cases that expect a linked group, or a folder
    // reached through it, to be refused.
    fs::create_directory_symlink(folder / "outside", menu + "Linked");
}

// The directory iterator does not follow directory links by default, so each link is one entry and
// its target's files are listed once, under outside; sorting makes two snapshots comparable with
// ==.
std::vector<std::string> TreeOf(const std::string& root)
{
    std::vector<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        paths.push_back(it->path().lexically_relative(root).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(Remover, RemovesOnlyTheNamedFolder)
{
    // `gone` holds folders relative to applications/ with '/' separators, while `arguments` use
    // backslashes; `prepare` runs after the tree is built; an empty `error` means standard error
    // must stay empty.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> gone;
        std::function<void(const TTestFolder&)> prepare;
        const char* error;
    } cases[] = {
        {"no argument", {}, 0, {}, {}, ""},
        {"a group", {"Zentova", "ignored"}, 0, {"Zentova"}, {}, ""},
        {"a folder inside a group", {"Zentova\\Tools"}, 0, {"Zentova/Tools"}, {}, ""},
        {"a trailing separator", {"Zentova\\Reports\\"}, 0, {"Zentova/Reports"}, {}, ""},
        {"a read-only file stays with its folder", {"Zentova\\Reports"}, 1, {"Zentova/Reports/Summary.desktop"},
         [](const TTestFolder& folder) {
             // The remover leaves this file without write permission in place, so Reports cannot
             // go and the exit code is 1, while the writable Summary.desktop beside it is still
             // removed.
             const std::string file = folder / "data/applications/Zentova/Reports/readonly.desktop";
             WriteAll(file, "r");
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
         },
         "Cannot remove folder"},
        {"a missing folder", {"Missing"}, 1, {}, {}, "Cannot remove folder"},
        {"a parent folder", {"Zentova\\..\\.."}, 1, {}, {}, "Not a folder inside the Start menu"},
        {"a rooted name", {"/tmp"}, 1, {}, {}, "Not a folder inside the Start menu"},
        {"an empty name", {""}, 1, {}, {}, "Not a folder inside the Start menu"},
        {"a group that is a link", {"Linked"}, 1, {}, {}, "Cannot remove folder"},
        {"a folder behind a linked group", {"Linked\\Sub"}, 1, {}, {}, "Not a folder inside the Start menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTestFolder folder;
        MakeTree(folder);
        if (c.prepare)
            c.prepare(folder);
        const std::string menu = folder / "data/applications";
        // The snapshot is taken after `prepare`, so a file added by a case counts as something
        // that must survive unless its folder is in `gone`.
        const auto before = TreeOf(folder.Path());

        // XDG_DATA_HOME moves the Start menu to folder/data/applications, as StartMenuFolder is
        // shown to do below.
        const int code = RunProgram(kRemover, c.arguments, {{"XDG_DATA_HOME", folder / "data"}}, folder / "errors");
        EXPECT_EQ(code, c.exitCode);
        const std::string errors = ReadAll(folder / "errors");
        if (*c.error) {
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        } else {
            EXPECT_EQ(errors, "");
        }

        // Everything but the removed folders is where it was, the link's target included.
        std::vector<std::string> expected;
        // A path is dropped when it equals a removed folder or starts with it plus '/'. For gone
        // "Zentova/Tools" this drops Tools, Tools/Config.desktop and Tools/outside, but the "/"
        // keeps a sibling such as "Zentova/ToolsX".
        for (const std::string& path : before) {
            bool removed = false;
            for (const std::string& gone : c.gone) {
                const std::string prefix = "data/applications/" + gone;
                removed = removed || path == prefix || path.rfind(prefix + "/", 0) == 0;
            }
            if (!removed && path != "errors")
                expected.push_back(path);
        }
        auto after = TreeOf(folder.Path());
        // RunProgram creates the errors file after the first snapshot, so it is taken out of the
        // second before comparing.
        after.erase(std::remove(after.begin(), after.end(), "errors"), after.end());
        EXPECT_EQ(after, expected);
    }
}

// A disk mounted inside the folder, or a folder of the same disk bound there: what is on it
// stays, and so does its mount folder (so the removal is reported as failed), while the files
// beside it go.
TEST(Remover, NeverEntersAMountedFolder)
{
    // The first pass mounts a fresh tmpfs, the second binds a folder of the same disk.
    for (const bool bind : {false, true}) {
        TTestFolder folder;
        MakeTree(folder);
        const std::string mounted = folder / "data/applications/Zentova/Tools/Disk";
        fs::create_directories(mounted);
        const std::string source = folder / "shopdata";
        WriteAll(source + "/Backups/sales.dat", "on another disk");
        const int mounting = bind ? ::mount(source.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr)
                                  : ::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m");
        // GTEST_SKIP returns from the test when the process is not root or the mount failed.
        if (::geteuid() != 0 || mounting != 0)
            GTEST_SKIP() << "mounting a file system needs the right to mount";
        // A new tmpfs is empty, so the file is written onto it after mounting; with a bind mount
        // the source's file is already visible.
        if (!bind)
            WriteAll(mounted + "/Backups/sales.dat", "on another disk");
        const int code = RunProgram(kRemover, {"Zentova"}, {{"XDG_DATA_HOME", folder / "data"}}, folder / "errors");
        // Both checks run before unmounting, because afterwards the tmpfs contents vanish and the
        // bare mount folder shows through.
        const bool kept = fs::exists(mounted + "/Backups/sales.dat");
        const bool toolsFileGone = !fs::exists(folder / "data/applications/Zentova/Tools/Config.desktop");
        ::umount(mounted.c_str());
        EXPECT_TRUE(kept) << (bind ? "bind mount" : "tmpfs");
        EXPECT_EQ(ReadAll(source + "/Backups/sales.dat"), "on another disk");
        EXPECT_EQ(code, 1);
        EXPECT_NE(ReadAll(folder / "errors").find("Cannot remove folder"), std::string::npos);
        // The removal goes on past the mount it refuses: Config.desktop beside Disk is gone even
        // though the run reports failure.
        EXPECT_TRUE(toolsFileGone);
    }
}

TEST(Remover, StartMenuFollowsTheUserDataFolder)
{
    // The value is copied because the pointer from getenv may not stay valid once setenv changes
    // the variable.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(StartMenuFolder(), "/srv/data/applications/");
    ::setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored
    EXPECT_EQ(StartMenuFolder(), std::string(std::getenv("HOME")) + "/.local/share/applications/");
    if (saved)
        ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace zentova
