// The window fade speed (file PER): a double that tunes itself so that a fade lasts about
// 200 ms, and the fade choice of the security screen.
#pragma once

#include <cstdint>
#include <string>

namespace zentova {

enum class TFadeChoice : std::uint8_t { Automatic = 0, VeryFast = 1, Instantaneous = 2 };

// The range the speed is kept in, whether it was tuned or read from the file: below about 0.08 a
// fade's step would round to nothing and the fade would never end.
inline constexpr double kMinFadeSpeed = 1.0;
inline constexpr double kMaxFadeSpeed = 255.0;
inline constexpr double kDefaultFadeSpeed = 6.0;

struct TFadeSpeed {
    double Speed = kDefaultFadeSpeed;
    TFadeChoice Choice = TFadeChoice::Automatic;
};

// A missing file keeps the defaults, a missing choice byte keeps Automatic; a file too short for
// the speed or longer than speed and choice is kept as a damaged copy, told to the staff, and
// the defaults stand. A damaged speed is brought into the tuning range (one
// that is not a number becomes the default) and an unknown choice reads as Automatic.
TFadeSpeed LoadFadeSpeed(const std::string& path);
void SaveFadeSpeed(const std::string& path, const TFadeSpeed& fade);

} // namespace zentova
