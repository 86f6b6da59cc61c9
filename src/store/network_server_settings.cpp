// NSC: "Animate" (boolean), speed (byte), then, in files longer than two bytes, the handheld
// server's switch (boolean) and port (integer).
#include "store/network_server_settings.h"

#include "common/exception.h"
#include "store/file_channel.h"
#include "store/record_io.h"

#include <algorithm>

namespace zentova {

TNetworkServerSettings ReadNetworkServerSettings(const std::string& path)
{
    TNetworkServerSettings settings;
    try {
        TFileChannel file;
        if (!file.OpenReadIfExists(path))
            return settings;
        settings.animate = blockreadbool(file);
        settings.speed = std::min(blockreadbyte(file), TNetworkServerSettings::kMaxSpeed);
        if (file.FileSize() > 2) {
            settings.pdaServerEnabled = blockreadbool(file);
            settings.pdaServerPort = blockreadinteger(file);
        }
        file.Close();
    } catch (const EInOutError&) {
        // A damaged file costs only the fields it no longer holds.
    }
    return settings;
}

void WriteNetworkServerSettings(const std::string& path, const TNetworkServerSettings& settings)
{
    TFileChannel file;
    file.OpenRewrite(path);
    blockwritebool(file, settings.animate);
    blockwritebyte(file, settings.speed);
    blockwritebool(file, settings.pdaServerEnabled);
    blockwriteinteger(file, settings.pdaServerPort);
    file.Close();
}

} // namespace zentova
