// The update check's request and answer.
#include "shell/update_check.h"

#include "shell/version_info.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zentova {

namespace {

// This constant lets the local time be written as a day count from its 1899 epoch.
constexpr double kDaysFrom1899To1970 = 25569.0;

std::string TrimLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

} // namespace

TUpdateSettings LoadUpdateSettings(const std::string& path)
{
    TUpdateSettings settings;
    std::ifstream file(path);
    // Each line gives at most a key and one value, split on whitespace; unknown keys are skipped,
    // and a missing file reads no lines.
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(TrimLineEnd(line));
        std::string key, value;
        fields >> key >> value;
        if (key == "server" && !value.empty()) {
            // The split is at the last colon: "name:8080" gives host "name" and port 8080, while a
            // value with no colon is all host and keeps port 80.
            const auto colon = value.rfind(':');
            settings.Host = value.substr(0, colon);
            if (colon != std::string::npos) {
                unsigned port = 0;
                const std::string digits = value.substr(colon + 1);
                // An empty port, as in "name:", fails the read and so clears the host.
                const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), port);
                // A port that does not read leaves no server: better no check than a wrong one.
                if (result.ec != std::errc() || port == 0 || port > 65535)
                    settings.Host.clear();
                else
                    settings.Port = static_cast<std::uint16_t>(port);
            }
        } else if (key == "test-machine" && !value.empty()) {
            // Entries are kept in file order, duplicates included; IsTestMachine needs an exact,
            // case-sensitive match.
            settings.TestMachines.push_back(value);
        }
    }
    return settings;
}

std::string UpdateRequestPath(const std::string& fileVersion, char randomCharacter, bool testMachine)
{
    std::string version = fileVersion;
    std::replace(version.begin(), version.end(), '.', '-');
    std::string path = "/cgi-bin/pos_update?version=" + version + ";random=" + randomCharacter;
    if (testMachine)
        path += ";ignore=true";
    return path;
}

char UpdateRandomCharacter()
{
    // An identifier: the local date-time as a day count, then eight random bytes.
    const QDateTime now = QDateTime::currentDateTime();
    // The UTC offset is added so that the day count is taken from local time, not UTC.
    const double days = kDaysFrom1899To1970 + (now.toMSecsSinceEpoch() + now.offsetFromUtc() * 1000.0) / 86400000.0;
    unsigned char identifier[16];
    std::memcpy(identifier, &days, sizeof days);
    const quint64 random = QRandomGenerator::global()->generate64();
    std::memcpy(identifier + 8, &random, sizeof random);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : identifier) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    // Index 19 is the low nibble of byte 9, the second byte of the random value as stored, so the
    // character is one of 16 hex digits drawn only from the random bits.
    return hex[19];
}

bool IsTestMachine(const TUpdateSettings& settings, const std::string& hostName)
{
    return std::find(settings.TestMachines.begin(), settings.TestMachines.end(), hostName) != settings.TestMachines.end();
}

std::optional<TUpdateOffer> ParseUpdateReply(const std::string& reply)
{
    std::istringstream lines(reply);
    std::string version, description, address;
    // Lines split on '\n', TrimLineEnd drops the '\r' of CRLF answers, and any lines after the
    // third are ignored.
    if (!std::getline(lines, version) || !std::getline(lines, description) || !std::getline(lines, address))
        return std::nullopt;
    return TUpdateOffer{TrimLineEnd(version), TrimLineEnd(description), TrimLineEnd(address)};
}

std::optional<TUpdateOffer> NewerUpdate(const std::string& runningVersion, const std::string& reply)
{
    auto offer = ParseUpdateReply(reply);
    if (!offer || VersionToNumber(runningVersion) >= VersionToNumber(offer->NewestVersion))
        return std::nullopt;
    return offer;
}

std::string UpdateLinkText(const TUpdateOffer& offer)
{
    return "Download " + offer.NewestVersion + " " + offer.Description + " Now!";
}

bool IsOpenableDownloadAddress(const std::string& address)
{
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

} // namespace zentova
