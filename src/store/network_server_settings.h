// The settings of the network-server screen and their small file NSC. What the speed and the
// handheld server do is the network's business.
#pragma once

#include <cstdint>
#include <string>

namespace zentova {

struct TNetworkServerSettings {
    static constexpr std::uint8_t kMaxSpeed = 63;

    // The check mark of "Animate" on the server picture's menu; only remembered.
    bool animate = true;
    // The read/write pacing slider, from "Slow + Safe" (0) to "Fast + Unsafe" (63).
    std::uint8_t speed = 0;
    // The browser-ordering (handheld) server and its port.
    bool pdaServerEnabled = true;
    std::int32_t pdaServerPort = 51001;

    bool operator==(const TNetworkServerSettings&) const = default;
};

// Reads the file at `path`. A missing file gives the defaults; a file of two bytes holds only
// the first two fields. A file that cannot be read keeps the fields read before the failure
// and the defaults for the rest, without a message. A stored speed above the slider's end
// reads as its end.
TNetworkServerSettings ReadNetworkServerSettings(const std::string& path);

// Rewrites the file at `path` with all four fields.
void WriteNetworkServerSettings(const std::string& path, const TNetworkServerSettings& settings);

} // namespace zentova
