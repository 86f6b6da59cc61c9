// URL fetching through the download helper, with the cache of first downloads.
#include "net/url_compat.h"

#include "net/url_download.h"
#include "store/data_store.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

extern char** environ;

namespace zentova {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxFileNameLength = 200;

struct TUrlCacheList {
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> entries; // URL, path of its first download
};

TUrlCacheList& CacheList()
{
    static TUrlCacheList list;
    return list;
}

std::string RememberedPath(const std::string& url)
{
    auto& list = CacheList();
    std::lock_guard guard(list.lock);
    for (const auto& [remembered, path] : list.entries)
        if (remembered == url)
            return path;
    return {};
}

void Remember(const std::string& url, const std::string& path)
{
    auto& list = CacheList();
    std::lock_guard guard(list.lock);
    for (const auto& entry : list.entries)
        if (entry.first == url)
            return;
    list.entries.emplace_back(url, path);
}

std::string FileNameForUrl(const std::string& url)
{
    std::string name;
    for (const unsigned char c : url)
        if (std::isalnum(c))
            name.push_back(static_cast<char>(c));
    if (name.size() > kMaxFileNameLength)
        name.resize(kMaxFileNameLength);
    return name.empty() ? std::string("download") : name;
}

// Runs the helper with the URL and the target as its two arguments and waits for its end.
// False when the helper could not be started.
bool RunHelper(const std::string& helper, const std::string& url, const std::string& target)
{
    std::string program = helper;
    std::string urlArgument = url;
    std::string targetArgument = target;
    char* argv[] = {program.data(), urlArgument.data(), targetArgument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, helper.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

void Fetch(const std::string& url, const std::string& target)
{
    const std::string helper = SubRoutineDir() + "URLDownload";
    if (::access(helper.c_str(), X_OK) == 0 && RunHelper(helper, url, target))
        return;
    try {
        DownloadUrlToFile(url, target);
    } catch (const std::exception&) {
        // The in-process download is a fallback: its failures mean "nothing fetched".
    }
}

} // namespace

std::string URLCompat(const std::string& url, TUrlCache cache)
{
    const std::string folder = TDataStore::Current().GenerateUnusedTempDir();
    const std::string target = folder + FileNameForUrl(url);
    std::error_code error;
    if (cache == TUrlCache::MayUse) {
        const std::string remembered = RememberedPath(url);
        if (!remembered.empty() && fs::copy_file(remembered, target, error))
            return target;
    }
    Fetch(url, target);
    if (fs::is_regular_file(target, error)) {
        Remember(url, target);
        return target;
    }
    fs::remove_all(folder, error);
    return url;
}

} // namespace zentova
