// The power-off command.
#include "shell/power_off.h"

#include "shell/programs.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <filesystem>
#include <fstream>

namespace zentova {

namespace {

std::vector<std::string> SplitCommand(const std::string& line)
{
    std::vector<std::string> words;
    // splitCommand honours double quotes, so "\"/opt/my tools/off\" -f" gives two words.
    for (const QString& word : QProcess::splitCommand(QString::fromStdString(line)))
        words.push_back(word.toStdString());
    return words;
}

} // namespace

std::vector<std::string> LoadPowerOffCommand(const std::string& path)
{
    // A missing or unreadable file yields no lines, so the default is used.
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const auto first = line.find_first_not_of(" \t\r");
        // Blank lines and lines whose first non-blank character is "#" are skipped.
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::vector<std::string> words = SplitCommand(line);
        if (!words.empty())
            return words;
    }
    // The default gives the two words "systemctl" and "poweroff".
    return SplitCommand(kDefaultPowerOffCommand);
}

void SavePowerOffCommand(const std::string& path, const std::string& command)
{
    if (command.empty()) {
        std::error_code ignored;
        // Removing a file that is not there is not treated as an error; the error code is dropped.
        std::filesystem::remove(path, ignored);
        return;
    }
    // The file is truncated, so the command becomes its only line.
    std::ofstream(path, std::ios::trunc) << command << '\n';
}

bool RunPowerOffCommand(const std::vector<std::string>& command)
{
    if (command.empty())
        return false;
    std::string program = command.front();
    if (program.find('/') == std::string::npos)
        program = QStandardPaths::findExecutable(QString::fromStdString(program)).toStdString();
    if (program.empty())
        return false;
    const std::vector<std::string> arguments(command.begin() + 1, command.end());
    // The words are quoted again for RunProgram, which splits them back. True means the program
    // started, not that it finished.
    return RunProgram(program, CreateParamString(arguments), "", TStartErrors::Quiet, TShowMode::Hidden).has_value();
}

} // namespace zentova
