// Version information set by the build, and version numbers.
#include "shell/version_info.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace zentova {
namespace {

// The installer finds a program's version by this text in the program file.
[[gnu::used]] const char kFileVersionMarker[] = "ZentovaFileVersion:" ZENTOVA_FILE_VERSION;

} // namespace

const TVersionInfo& ProgramVersionInfo()
{
    static const TVersionInfo info{ZENTOVA_FILE_DESCRIPTION, ZENTOVA_FILE_VERSION, ZENTOVA_COMMENTS,
                                   ZENTOVA_LEGAL_NOTICE};
    return info;
}

std::string VersionLabelText(const TVersionInfo& info)
{
    std::string text;
    for (const std::string* part : {&info.FileDescription, &info.FileVersion, &info.Comments, &info.LegalNotice}) {
        if (part->empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += *part;
    }
    return text;
}

std::uint64_t VersionToNumber(const std::string& version)
{
    std::vector<std::string> parts;
    std::stringstream stream(version);
    for (std::string part; std::getline(stream, part, '.');)
        parts.push_back(part);
    // Four numbers fill the 64 bits; anything after the fourth is ignored.
    if (parts.size() > 4)
        parts.resize(4);
    std::uint64_t number = 0;
    for (const std::string& part : parts) {
        unsigned long value = 0;
        const auto digits = part.find_first_not_of(' ');
        const char* begin = part.data() + (digits == std::string::npos ? part.size() : digits);
        const auto result = std::from_chars(begin, part.data() + part.size(), value);
        if (result.ec != std::errc())
            value = 0;
        number = (number << 16) | (value & 0xFFFF);
    }
    return number;
}

} // namespace zentova
