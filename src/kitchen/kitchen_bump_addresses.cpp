// Reading and writing the kitchen display's bump addresses.
#include "kitchen/kitchen_bump_addresses.h"

#include "store/file_channel.h"

#include <algorithm>

namespace zentova {

// Reads at most kLongestKitchenBumpAddresses bytes and keeps only the first line; for example, a
// file holding "10.0.0.*\r\nold" gives "10.0.0.*".
std::string LoadKitchenBumpAddresses(const std::string& path)
{
    TFileChannel channel;
    if (!channel.OpenReadIfExists(path))
        return {};
    std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(channel.FileSize(), kLongestKitchenBumpAddresses)),
                     '\0');
    channel.Read(text.data(), text.size());
    channel.Close();
    // When there is no line end, find_first_of gives npos and substr keeps the whole text.
    text = text.substr(0, text.find_first_of("\r\n"));
    return text;
}

void SaveKitchenBumpAddresses(const std::string& path, const std::string& text)
{
    // The text is cut before line ends become spaces, so the saved line is at most the longest
    // length plus the "\n" that loading strips.
    std::string line = text.substr(0, kLongestKitchenBumpAddresses);
    std::ranges::replace_if(line, [](char c) { return c == '\r' || c == '\n'; }, ' ');
    line += "\n";
    TFileChannel channel;
    channel.OpenRewrite(path);
    channel.Write(line.data(), line.size());
    channel.Close();
}

} // namespace zentova
