// The update check of server and standalone terminals: the request sent to the update server,
// the reading of its three-line answer and the main menu's download link. The download address
// is only ever opened in the user's browser; nothing received is run as a command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

// Where the update server is and which machines are its own test machines; no server: no check.
struct TUpdateSettings {
    std::string Host;
    std::uint16_t Port = 80;
    std::vector<std::string> TestMachines;
};

// Reads the settings file (lines "server HOST[:PORT]" and "test-machine NAME"); a missing file
// or one without a server gives no server.
TUpdateSettings LoadUpdateSettings(const std::string& path);

// "/cgi-bin/pos_update?version=" + version with "." as "-" + ";random=" + one character, then
// ";ignore=true" on the update service's test machines.
std::string UpdateRequestPath(const std::string& fileVersion, char randomCharacter, bool testMachine);
// The 20th character of a freshly made identifier written as 32 lower-case hexadecimal digits.
char UpdateRandomCharacter();
bool IsTestMachine(const TUpdateSettings& settings, const std::string& hostName);

struct TUpdateOffer {
    std::string NewestVersion;
    std::string Description;
    std::string DownloadAddress;
};

// The three lines of the answer; none when the answer has fewer.
std::optional<TUpdateOffer> ParseUpdateReply(const std::string& reply);
// The offer when its version is newer than the running one.
std::optional<TUpdateOffer> NewerUpdate(const std::string& runningVersion, const std::string& reply);
// "Download " + newest version + " " + description + " Now!".
std::string UpdateLinkText(const TUpdateOffer& offer);
// Only web addresses are opened; anything else received is ignored.
bool IsOpenableDownloadAddress(const std::string& address);

} // namespace zentova
