// The program's own version information and the comparison of version texts.
#pragma once

#include <cstdint>
#include <string>

namespace zentova {

struct TVersionInfo {
    std::string FileDescription;
    std::string FileVersion;
    std::string Comments;
    std::string LegalNotice;
};

// The version information the build gave this program.
const TVersionInfo& ProgramVersionInfo();

// The main menu's version label: the non-empty texts joined by single spaces.
std::string VersionLabelText(const TVersionInfo& info);

// Up to four "."-separated numbers, 16 bits each, the last one in the lowest 16 bits: "1.2" and
// "0.0.1.2" give the same number. Parts that are not numbers count as 0.
std::uint64_t VersionToNumber(const std::string& version);

} // namespace zentova
