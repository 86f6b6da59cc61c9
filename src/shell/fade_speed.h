// The window fade speed (file PER): a double that tunes itself so that a fade lasts about
// 200 ms, and the fade choice of the security screen.
#pragma once

#include <cstdint>
#include <string>

namespace zentova {

enum class TFadeChoice : std::uint8_t { Automatic = 0, VeryFast = 1, Instantaneous = 2 };

struct TFadeSpeed {
    double Speed = 6.0;
    TFadeChoice Choice = TFadeChoice::Automatic;
};

// A missing file keeps the defaults, a missing choice byte keeps Automatic; a file too short
// for the speed fails with EInOutError.
TFadeSpeed LoadFadeSpeed(const std::string& path);
void SaveFadeSpeed(const std::string& path, const TFadeSpeed& fade);

} // namespace zentova
