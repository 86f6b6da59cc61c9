// Reading and writing the installation record.
#include "installer/install_record.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace zentova {
namespace {

std::string FromEnvironment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return WithTrailingSlash(value && *value ? value : fallback);
}

} // namespace

std::string WithTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != "/")
        folder += '/';
    return folder;
}

std::string InstallRecordFolder()
{
    return FromEnvironment("ZENTOVA_INSTALL_RECORDS", "/var/lib/zentova/");
}

std::string ProgramFilesFolder()
{
    return FromEnvironment("ZENTOVA_PROGRAM_FILES", "/opt/");
}

std::string ReadInstallLocation(const std::string& recordFolder)
{
    std::ifstream file(WithTrailingSlash(recordFolder) + kInstallRecordName);
    const std::string prefix = std::string(kInstallLocationKey) + "=";
    for (std::string line; std::getline(file, line);)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return {};
}

void WriteInstallLocation(const std::string& recordFolder, const std::string& installFolder)
{
    namespace fs = std::filesystem;
    const std::string folder = WithTrailingSlash(recordFolder);
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string target = folder + kInstallRecordName;
    const std::string temporary = target + ".new";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << kInstallLocationKey << '=' << WithTrailingSlash(installFolder) << '\n';
        file.flush();
        if (!file)
            throw std::runtime_error("Cannot write the installation record " + target);
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("Cannot write the installation record " + target);
    }
}

} // namespace zentova
