// The module profile (file BLD): which of the seven main-menu modules this installation has.
// It is read-only for the terminal program; the configuration program writes it.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace zentova {

inline constexpr int kModuleCount = 7;

enum class TModule { NetworkServer, Sales, Inventory, TransactionListings, Reports, Orders, SetupAndMasterFiles };

// The module's name: its main-menu caption and the name of its picture (name + ".bmp").
const char* ModuleName(int module);
// The main-menu area control whose click a module button repeats ("mpnsarea" ...).
const char* ModuleAreaName(int module);

struct TModuleProfile {
    std::array<bool, kModuleCount> Enabled{};

    bool Has(TModule module) const { return Enabled[static_cast<int>(module)]; }
    // The terminal is the network server.
    bool IsServer() const { return Has(TModule::NetworkServer); }
    // Neither the server nor the sales module: an installation that only reaches a remote server.
    bool IsRemoteClient() const { return !Has(TModule::NetworkServer) && !Has(TModule::Sales); }
    int EnabledCount() const;
};

// The profile from the first seven bytes of BLD; none when the file is missing or shorter.
std::optional<TModuleProfile> ReadModuleProfile(const std::string& path);
// Writes the seven bytes of the profile (1 enabled, 0 not).
void WriteModuleProfile(const std::string& path, const TModuleProfile& profile);

// What the start-up check makes of BLD.
enum class TProfileCheck { Valid, Missing, RemoteClient };
TProfileCheck CheckModuleProfile(const std::optional<TModuleProfile>& profile);

} // namespace zentova
