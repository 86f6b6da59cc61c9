// Folder listing, file lists by pattern, file counts and folder deletion.
#include "common/file_routines.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zentova {
namespace {

namespace fs = std::filesystem;

// A real folder: not a link to one.
bool IsFolder(const fs::directory_entry& entry)
{
    std::error_code error;
    // is_directory looks through a link, so the separate link test keeps links to folders among
    // the other entries.
    return entry.is_directory(error) && !entry.is_symlink(error);
}

struct TEntries {
    std::vector<std::string> folders;
    std::vector<std::string> others;
};

// The names in a folder, each kind in name order; an unreadable folder has none.
TEntries ReadEntries(const std::string& folder)
{
    TEntries entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // An error on opening or on any step ends the listing with the names read so far.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        (IsFolder(*it) ? entries.folders : entries.others).push_back(name);
    }
    std::sort(entries.folders.begin(), entries.folders.end());
    std::sort(entries.others.begin(), entries.others.end());
    return entries;
}

void ListFolders(const std::string& folder, const std::string& prefix, std::vector<std::string>& list,
                 TDescend descend)
{
    for (const std::string& name : ReadEntries(folder).folders) {
        // Pushed before descending, so a folder comes before its sub-folders; for relative paths
        // the prefix starts empty.
        list.push_back(prefix + name + "/");
        if (descend == TDescend::Yes)
            ListFolders(folder + name + "/", prefix + name + "/", list, descend);
    }
}

} // namespace

std::string WithSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

void GetDirList(const std::string& folder, std::vector<std::string>& list, TDescend descend, TPaths paths)
{
    const std::string root = WithSeparator(folder);
    ListFolders(root, paths == TPaths::Relative ? std::string() : root, list, descend);
}

void WildCardsToFileList(const std::string& pattern, std::vector<std::string>& list)
{
    const std::size_t slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : pattern.substr(0, slash + 1);
    const std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    for (const std::string& name : ReadEntries(folder).others) {
        // FNM_NOESCAPE makes a backslash an ordinary character in the pattern.
        if (::fnmatch(namePattern.c_str(), name.c_str(), FNM_NOESCAPE | FNM_CASEFOLD) == 0)
            list.push_back(folder + name);
    }
}

std::size_t GetFileCount(const std::string& folder)
{
    const std::string root = WithSeparator(folder);
    const TEntries entries = ReadEntries(root);
    // Links count here, since they are never sorted among the folders.
    std::size_t count = entries.others.size();
    for (const std::string& name : entries.folders)
        count += GetFileCount(root + name);
    return count;
}

void DeleteDirectory(const std::string& folder)
{
    const std::string root = WithSeparator(folder);
    std::error_code ignored;
    // For "x/", parent_path is "x", the folder itself, so a folder given as a link is removed as a
    // link and its target is left alone.
    const fs::path self = fs::path(root).parent_path();
    if (fs::is_symlink(self, ignored)) {
        fs::remove(self, ignored);
        return;
    }
    const TEntries entries = ReadEntries(root);
    // Sub-folders are emptied and removed before this folder's own files go.
    for (const std::string& name : entries.folders)
        DeleteDirectory(root + name);
    for (const std::string& name : entries.others)
        fs::remove(root + name, ignored);
    // Recounting keeps the folder when any file survived here or below; fs::remove takes only an
    // empty folder, and its failure is ignored.
    if (GetFileCount(root) == 0)
        fs::remove(root, ignored);
}

} // namespace zentova
