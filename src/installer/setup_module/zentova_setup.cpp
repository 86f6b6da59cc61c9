// RegisterZentova, called by the installer after the files are copied: records the installation
// folder machine-wide and writes the application-menu folder "Zentova" with an entry that starts
// the program and one that takes the folder out of the menu again (through the remover).
#include "installer/install_record.h"
#include "unpack/folder_remover.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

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

void WriteEntry(const std::filesystem::path& file, const std::string& name, const std::string& exec,
                const std::string& folder)
{
    const std::filesystem::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\nPath=" << folder
            << "\nTerminal=false\nCategories=Office;Finance;\n";
        out.flush();
        if (!out)
            throw std::runtime_error("Cannot write " + file.string());
    }
    std::filesystem::rename(temporary, file);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void RegisterZentova(const char* folder, int32_t folderLength,
                                                                       const char* /*product*/,
                                                                       int32_t /*productLength*/,
                                                                       uintptr_t /*window*/, uint8_t /*flag*/)
{
    const std::string installFolder = zentova::WithTrailingSlash(std::string(folder, static_cast<size_t>(folderLength)));
    zentova::WriteInstallLocation(zentova::InstallRecordFolder(), installFolder);
    const std::filesystem::path menu = std::filesystem::path(zentova::StartMenuFolder()) / "Zentova";
    std::filesystem::create_directories(menu);
    WriteEntry(menu / "zentova.desktop", "Zentova", ExecArgument(installFolder + "Zentova"), installFolder);
    WriteEntry(menu / "zentova-remove-menu.desktop", "Remove Zentova from the Menu",
               ExecArgument(installFolder + "remover") + " Zentova", installFolder);
}
