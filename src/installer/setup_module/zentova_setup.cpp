// The setup library's functions, called by the installer's command lists. ClearZentovaMenu,
// before a new installation: takes the application-menu folder "Zentova" of an earlier one away.
// RegisterZentova, after the files are copied: records the installation folder and writes the
// menu folder with an entry that starts the program. Installed by root, the menu is the machine's
// (every login sees it) and the data folder is a shared one beside the record, owned by the
// group "zentova" whose members are the shop's logins; installed by anyone else, the menu is
// their own and the data stays beside the program, theirs.
#include "common/install_record.h"
#include "unpack/folder_remover.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iostream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The machine's folder of application-menu entries for locally installed programs:
// ZENTOVA_SYSTEM_APPLICATIONS, else /usr/local/share/applications/.
std::string SystemMenuFolder()
{
    const char* value = std::getenv("ZENTOVA_SYSTEM_APPLICATIONS");
    return zentova::WithTrailingSlash(value && *value ? value : "/usr/local/share/applications/");
}

fs::path MenuFolder()
{
    return fs::path(zentova::MachineWideInstall() ? SystemMenuFolder() : zentova::StartMenuFolder()) / "Zentova";
}

// A desktop entry's Exec argument: quoted, with the characters the quoting reserves escaped,
// then every backslash doubled for the string value.
std::string ExecArgument(const std::string& path)
{
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

// The icon and the search words of the program's entry (the package's entry has the same).
constexpr const char* kEntryIcon = "zentova.svg";
constexpr const char* kEntryKeywords = "point of sale;till;cash register;restaurant;bar;shop;";

void WriteEntry(const fs::path& file, const std::string& name, const std::string& exec, const std::string& folder)
{
    const fs::path temporary = file.string() + ".new";
    fs::remove(temporary);
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\nPath=" << folder
            << "\nIcon=" << folder << kEntryIcon << "\nTerminal=false\nCategories=Office;Finance;\nKeywords="
            << kEntryKeywords << "\n";
        out.flush();
        if (!out)
            throw std::runtime_error("Cannot write " + file.string());
    }
    ::chmod(temporary.c_str(), 0644);
    fs::rename(temporary, file);
}

// The group of the shop's logins, created (as a system group) when the machine has none.
gid_t ShopGroup()
{
    if (const group* found = ::getgrnam(zentova::kShopGroup))
        return found->gr_gid;
    const std::string name = zentova::kShopGroup;
    std::string program = "groupadd";
    std::string option = "--system";
    char* arguments[] = {program.data(), option.data(), const_cast<char*>(name.c_str()), nullptr};
    pid_t child = 0;
    int status = 0;
    if (::posix_spawnp(&child, "groupadd", nullptr, nullptr, arguments, environ) == 0)
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    if (const group* made = ::getgrnam(zentova::kShopGroup))
        return made->gr_gid;
    throw std::runtime_error("Cannot create the group " + name + " for the shop's logins");
}

// The shared data folder: owned by root and the shop's group, which may write in it, and whose
// new files and folders belong to the group. What the shop has written there stays as it is.
std::string MakeSharedDataFolder(const std::string& recordFolder)
{
    const std::string folder = zentova::SharedDataFolder(recordFolder);
    const std::string path = folder.substr(0, folder.size() - 1);
    const gid_t group = ShopGroup();
    if (fs::create_directories(recordFolder))
        ::chmod(recordFolder.c_str(), 0755);
    if (::mkdir(path.c_str(), 0770) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create the data folder " + path + ": " + std::strerror(errno));
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw std::runtime_error("The data folder " + path + " is not a folder");
    if (::lchown(path.c_str(), 0, group) != 0 || ::chmod(path.c_str(), 02770) != 0)
        throw std::runtime_error("Cannot give the data folder " + path + " to the group " + zentova::kShopGroup);
    return folder;
}

// The library's functions must not let an exception out; the installer is told by the one it
// expects, with the reason on standard error.
template <typename Work>
void Guarded(const char* function, Work work)
{
    try {
        work();
    } catch (const std::exception& error) {
        std::cerr << "zentovasetup: " << function << ": " << error.what() << '\n';
        throw;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) void ClearZentovaMenu(const char* /*folder*/,
                                                                        int32_t /*folderLength*/,
                                                                        const char* /*product*/,
                                                                        int32_t /*productLength*/,
                                                                        uintptr_t /*window*/, uint8_t /*flag*/)
{
    Guarded("ClearZentovaMenu", [] {
        const fs::path menu = MenuFolder();
        std::error_code error;
        if (fs::exists(fs::symlink_status(menu, error)))
            zentova::remover::DeleteDirectory(menu.string());
    });
}

extern "C" __attribute__((visibility("default"))) void RegisterZentova(const char* folder, int32_t folderLength,
                                                                       const char* /*product*/,
                                                                       int32_t /*productLength*/,
                                                                       uintptr_t /*window*/, uint8_t /*flag*/)
{
    Guarded("RegisterZentova", [&] {
        const std::string installFolder =
            zentova::WithTrailingSlash(std::string(folder, static_cast<size_t>(folderLength)));
        const std::string recordFolder = zentova::InstallRecordFolder();
        const bool machine = zentova::MachineWideInstall();
        const std::string dataFolder = machine ? MakeSharedDataFolder(recordFolder) : std::string();
        zentova::WriteInstallLocation(recordFolder, installFolder, dataFolder);
        const fs::path menu = MenuFolder();
        if (fs::create_directories(menu))
            ::chmod(menu.c_str(), 0755);
        WriteEntry(menu / "zentova.desktop", "Zentova", ExecArgument(installFolder + "Zentova"), installFolder);
        // The machine's menu is root's to change: its logins get no entry that would fail for them.
        if (!machine)
            WriteEntry(menu / "zentova-remove-menu.desktop", "Remove Zentova from the Menu",
                       ExecArgument(installFolder + "remover") + " Zentova", installFolder);
    });
}
