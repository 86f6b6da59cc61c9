// Reading and writing the module profile.
#include "shell/module_profile.h"

#include "store/file_channel.h"

#include <algorithm>

namespace zentova {

namespace {

struct TModuleNames {
    const char* Name;
    const char* Area;
};

// The order must match TModule, because Has indexes Enabled by the enum's value and ModuleName
// takes the same int; index 1 is both TModule::Sales and "Sales".
constexpr std::array<TModuleNames, kModuleCount> kModules{{
    {"Network Server", "mpnsarea"},
    {"Sales", "mpsalesarea"},
    {"Inventory", "mpinvarea"},
    {"Transaction Listings", "mptraarea"},
    {"Reports", "mpreparea"},
    {"Orders", "mpordersarea"},
    {"Setup And Master Files", "mpsetarea"},
}};

} // namespace

// at throws std::out_of_range for any module outside 0 to 6.
const char* ModuleName(int module) { return kModules.at(module).Name; }
const char* ModuleAreaName(int module) { return kModules.at(module).Area; }

int TModuleProfile::EnabledCount() const
{
    // The result lies between 0 and 7.
    return static_cast<int>(std::count(Enabled.begin(), Enabled.end(), true));
}

std::optional<TModuleProfile> ReadModuleProfile(const std::string& path)
{
    TFileChannel channel;
    if (!channel.OpenReadIfExists(path))
        return std::nullopt;
    // Only the first seven bytes count; a longer file is fine.
    if (channel.FileSize() < kModuleCount) {
        channel.Close();
        return std::nullopt;
    }
    std::array<unsigned char, kModuleCount> bytes{};
    channel.Read(bytes.data(), bytes.size());
    TModuleProfile profile;
    for (int i = 0; i < kModuleCount; ++i)
        profile.Enabled[i] = bytes[i] != 0;
    channel.Close();
    return profile;
}

void WriteModuleProfile(const std::string& path, const TModuleProfile& profile)
{
    TFileChannel channel;
    channel.OpenRewrite(path);
    std::array<unsigned char, kModuleCount> bytes{};
    for (int i = 0; i < kModuleCount; ++i)
        bytes[i] = profile.Enabled[i] ? 1 : 0;
    channel.Write(bytes.data(), bytes.size());
    channel.Close();
}

TProfileCheck CheckModuleProfile(const std::optional<TModuleProfile>& profile)
{
    // A missing profile is reported first. Otherwise the bytes 0 0 1 1 1 1 1 (no server, no sales)
    // give RemoteClient.
    if (!profile)
        return TProfileCheck::Missing;
    return profile->IsRemoteClient() ? TProfileCheck::RemoteClient : TProfileCheck::Valid;
}

} // namespace zentova
