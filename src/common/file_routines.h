// Folder and file-list routines over the local file system: listing sub-folders, listing files
// by a wildcard pattern, counting files and deleting a folder tree. They never raise; an entry
// that cannot be read or removed is left out or left in place.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zentova {

// `folder` with one "/" at its end (an empty folder becomes "/").
std::string WithSeparator(std::string folder);

// Adds the path of every sub-folder of `folder` (each ending with "/"), in name order, going
// down into their sub-folders when asked (a folder comes before its own sub-folders), relative
// to `folder` when asked. Links are not folders: they are neither listed nor followed.
enum class TDescend { No, Yes };
enum class TPaths { Full, Relative };
void GetDirList(const std::string& folder, std::vector<std::string>& list, TDescend descend = TDescend::No,
                TPaths paths = TPaths::Full);

// Adds the full path of every entry that is not a folder in the folder part of `pattern` whose
// name matches its name part ("*" any run of characters, "?" one character; letters compare
// without regard to case), in name order.
void WildCardsToFileList(const std::string& pattern, std::vector<std::string>& list);

// The number of entries that are not folders in `folder` and all its sub-folders.
std::size_t GetFileCount(const std::string& folder);

// Deletes every file of the folder and of its sub-folders, depth first, then every folder left
// without files, the folder itself last. A folder that still holds a file that could not be
// deleted stays, without an error. A link inside the tree is removed, never followed, so
// nothing outside the folder is touched.
void DeleteDirectory(const std::string& folder);

} // namespace zentova
