// Reading and writing the fade speed file.
#include "shell/fade_speed.h"

#include "store/damaged_file.h"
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
    // The program writes the speed and the choice byte (older files lack the byte); anything
    // else did not come from it, and the defaults stand.
    const std::uint64_t size = channel.FileSize();
    if (size < sizeof fade.Speed || size > sizeof fade.Speed + 1) {
        channel.Close();
        ReportDamagedFile(path, size < sizeof fade.Speed ? 0 : sizeof fade.Speed + 1,
                          "The window fades keep their default speed.");
        return fade;
    }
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
