// Reading and writing the fade speed file.
#include "shell/fade_speed.h"

#include "store/file_channel.h"

#include <algorithm>
#include <cmath>

namespace zentova {

TFadeSpeed LoadFadeSpeed(const std::string& path)
{
    TFadeSpeed fade;
    TFileChannel channel;
    if (!channel.OpenReadIfExists(path))
        return fade;
    channel.Read(&fade.Speed, sizeof fade.Speed);
    if (!channel.Eof()) {
        std::uint8_t choice = 0;
        channel.Read(&choice, 1);
        if (choice <= static_cast<std::uint8_t>(TFadeChoice::Instantaneous))
            fade.Choice = static_cast<TFadeChoice>(choice);
    }
    channel.Close();
    fade.Speed = std::isnan(fade.Speed) ? kDefaultFadeSpeed : std::clamp(fade.Speed, kMinFadeSpeed, kMaxFadeSpeed);
    return fade;
}

void SaveFadeSpeed(const std::string& path, const TFadeSpeed& fade)
{
    TFileChannel channel;
    channel.OpenRewrite(path);
    channel.Write(&fade.Speed, sizeof fade.Speed);
    const auto choice = static_cast<std::uint8_t>(fade.Choice);
    channel.Write(&choice, 1);
    channel.Close();
}

} // namespace zentova
