// Registered container extensions and unpacking of container paths.
#include "common/refc_paths.h"

#include "common/builtin_keys.h"
#include "common/refc_container.h"
#include "common/text_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace zentova {

namespace {

std::mutex& ExtensionLock()
{
    // Function-local statics exist on first use, whatever the order in which files initialise
    // their globals.
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& Extensions()
{
    static std::vector<std::string> extensions{".refc"};
    return extensions;
}

std::string NewTemporaryFolder()
{
    // mkdtemp replaces the trailing XXXXXX in the writable buffer with a unique suffix and creates
    // the folder, so two calls never share a folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "zentova-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw EFOpenError("Cannot create a temporary folder. " + std::string(std::strerror(errno)));
    return pattern;
}

} // namespace

void RegisterREFCExtension(const std::string& extension)
{
    // Extensions are kept lowered, so ".REFC" and ".refc" register once; an empty extension is
    // ignored.
    const std::string lowered = LowerCase(extension);
    if (lowered.empty())
        return;
    std::lock_guard<std::mutex> guard(ExtensionLock());
    auto& extensions = Extensions();
    if (std::find(extensions.begin(), extensions.end(), lowered) == extensions.end())
        extensions.push_back(lowered);
}

std::vector<std::string> REFCExtensions()
{
    std::lock_guard<std::mutex> guard(ExtensionLock());
    // A copy is returned so callers can walk the list without holding the lock.
    return Extensions();
}

bool SplitREFCPath(const std::string& path, std::string& container, std::string& entry)
{
    // Found on the lowered path, cut from the original: file names on this platform keep case.
    const std::string lowered = LowerCase(path);
    size_t best = std::string::npos;
    size_t bestLength = 0;
    for (const std::string& extension : REFCExtensions()) {
        const size_t at = lowered.find(extension);
        // The earliest match wins, and at the same position the longer extension: with ".ref" and
        // ".refc" both registered, "a.refc\x" splits after ".refc".
        if (at != std::string::npos && (at < best || (at == best && extension.size() > bestLength))) {
            best = at;
            bestLength = extension.size();
        }
    }
    // An extension ending the path leaves no entry: "box.refc" alone gives false, while
    // "box.refc\x" gives container "box.refc" and entry "\x", whose leading separator the lookup
    // skips.
    if (best == std::string::npos || best + bestLength >= path.size())
        return false;
    container = path.substr(0, best + bestLength);
    entry = path.substr(best + bestLength);
    return true;
}

std::string EntryTargetPath(const std::string& folder, const std::string& entryName)
{
    std::string relative = entryName;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // After '\' becomes '/', the loop checks every part between slashes up to and including the
    // last, so "a/../b" fails on "..", and "a/" fails on its empty last part.
    bool good = !relative.empty() && relative.front() != '/';
    for (size_t start = 0; good && start <= relative.size();) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        const std::string part = relative.substr(start, end - start);
        good = !part.empty() && part != "." && part != "..";
        start = end + 1;
    }
    if (!good)
        throw EREFCError("Invalid Filename: '" + entryName + "'");
    // An empty folder gives the relative path on its own.
    return folder.empty() ? relative : folder + "/" + relative;
}

std::string ResolveREFCPath(const std::string& path, const std::string& extraExtension, const TAlignmentKey* key)
{
    if (!extraExtension.empty())
        RegisterREFCExtension(extraExtension);
    std::string container, entry;
    if (!SplitREFCPath(path, container, entry))
        return path;
    // The container is opened without a progress callback, and with the container key unless a key
    // is given.
    TREFC refc(container, nullptr, key ? *key : ContainerKey());
    const int index = refc.GetPositionInFAT(entry);
    // The file takes the stored name's letter case, not the case typed in the path.
    const std::string& stored = refc.Entry(index).name;
    const size_t separator = stored.find_last_of('\\');
    // Only the last part of the stored name is used, so the file lands directly in the new folder
    // without subfolders.
    const std::string fileName = separator == std::string::npos ? stored : stored.substr(separator + 1);
    // A stored name ending in '\', or equal to "." or "..", would name the folder itself or its
    // parent.
    if (fileName.empty() || fileName == "." || fileName == "..")
        throw EREFCError("Invalid Filename: '" + entry + "'");
    const std::string target = NewTemporaryFolder() + "/" + fileName;
    // Looking up the typed name again finds the same entry as index above.
    TEncryptedStream& content = refc.PrepareFile(entry);
    TFileStream file(target, TFileMode::Create);
    file.CopyFrom(content, content.GetSize());
    // The container closes as the function returns; the unpacked file stays behind.
    return target;
}

} // namespace zentova
