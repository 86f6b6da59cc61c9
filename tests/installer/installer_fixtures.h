// Helpers of the installer tests: a private folder per test, an installer folder with its two
// containers built in code, and a small program file carrying a version.
#pragma once

#include "common/builtin_keys.h"
#include "common/refc_writer.h"
#include "common/stream.h"
#include "installer/command_list.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <string>

namespace zentova {

namespace fs = std::filesystem;

class TTestFolder {
public:
    std::string Path() const { return m_folder.path().toStdString() + "/"; }
    std::string operator/(const std::string& name) const { return Path() + name; }

private:
    QTemporaryDir m_folder;
};

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    WriteFileBytes(path, bytes);
}

// A program file as the build makes it: some code bytes and the version marker.
inline std::string ProgramWithVersion(const std::string& version)
{
    return std::string("\x7f" "ELF fake program\0", 18) + "ZentovaFileVersion:" + version + std::string(1, '\0') + "tail";
}

// Every file below a folder with its bytes, links as "-> target": what an installation that
// must not change anything is compared by.
inline std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(item.path(), folder).string();
        if (item.is_symlink())
            contents[name] = "-> " + fs::read_symlink(item.path()).string();
        else if (item.is_regular_file())
            contents[name] = ReadFileBytes(item.path().string());
    }
    return contents;
}

struct TInstallerFixture {
    std::string params = "Zentova\nPoint of Sale\nMarvento\nheader.png\nlogo.png\n";
    TCommandList before;
    TCommandList after;
    std::map<std::string, std::string> packageFiles{{"Zentova", ProgramWithVersion("2.0.0.0")},
                                                    {"static\\LoadingRes.refc", "pictures"},
                                                    {"subroutines\\wmsend", "#!/bin/sh\nexit 0\n"}};

    // Writes "Installer.refc" and "PackageData.refc" into the folder.
    void WriteTo(const std::string& folder) const
    {
        TREFCWriter installer(ContainerKey());
        const bool commands = before.Count() > 0 || after.Count() > 0;
        installer.Add("Package.params", commands ? params + "before.cmd\nafter.cmd\n" : params);
        installer.Add("License.txt", "Licence text of the test.");
        installer.Add("header.png", "not a picture");
        installer.Add("logo.png", "not a picture");
        if (commands) {
            installer.Add("before.cmd", before.Image());
            installer.Add("after.cmd", after.Image());
        }
        installer.Save(folder + "Installer.refc");
        TREFCWriter package(PackageKey());
        for (const auto& [name, content] : packageFiles)
            package.Add(name, content);
        package.Save(folder + "PackageData.refc");
    }
};

} // namespace zentova
