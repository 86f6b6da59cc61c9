// Reading and writing the bound on handhelds.
#include "store/handheld_limit.h"

#include "store/file_channel.h"

#include <algorithm>

namespace zentova {
namespace {

// More than enough for the digits of any bound and a line end.
constexpr std::size_t kLongestFile = 16;

} // namespace

int LoadHandheldLimit(const std::string& path)
{
    TFileChannel channel;
    if (!channel.OpenReadIfExists(path))
        return kDefaultHandheldLimit;
    // At most kLongestFile bytes are read, so a longer file is judged by its first 16 bytes only,
    // which then fail the checks below.
    std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(channel.FileSize(), kLongestFile)), '\0');
    channel.Read(text.data(), text.size());
    channel.Close();
    // A line end and trailing spaces are allowed: "12\r\n" becomes "12".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // At most three digits keep stoi far from overflow; "99" passes here but fails the range below
    // and gives 12.
    if (text.empty() || text.size() > 3 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return kDefaultHandheldLimit;
    const int limit = std::stoi(text);
    return limit >= 1 && limit <= kMaxHandheldLimit ? limit : kDefaultHandheldLimit;
}

void SaveHandheldLimit(const std::string& path, int limit)
{
    // 100 is stored as "64\n", 0 or anything negative as "1\n"; the rewrite leaves either the old
    // or the new bound after a crash.
    const std::string line = std::to_string(std::clamp(limit, 1, kMaxHandheldLimit)) + "\n";
    TFileChannel channel;
    channel.OpenRewrite(path);
    channel.Write(line.data(), line.size());
    channel.Close();
}

} // namespace zentova
