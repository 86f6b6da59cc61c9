// Container paths: "folder/Installer.refc\License.txt" names an entry inside a container.
#pragma once

#include "common/alignment_key.h"

#include <string>
#include <vector>

namespace zentova {

// Adds an extension (such as ".refc", which is always registered) to the process-wide list.
void RegisterREFCExtension(const std::string& extension);
std::vector<std::string> REFCExtensions();

// Splits at the first registered extension (letter case ignored) into the container file and
// the entry name after it; false when the path has no registered extension or no entry name.
bool SplitREFCPath(const std::string& path, std::string& container, std::string& entry);

// Where an entry lands when unpacked under a folder: '\' becomes '/'. A name that is empty,
// rooted, or has an empty, "." or ".." part would land elsewhere and raises EREFCError.
std::string EntryTargetPath(const std::string& folder, const std::string& entryName);

// A container path is unpacked (with the key, by default the container key) into a file of the
// entry's name inside a new temporary folder, whose path is returned; any other path is returned
// as it is. A given extra extension is registered first.
std::string ResolveREFCPath(const std::string& path, const std::string& extraExtension = {},
                            const TAlignmentKey* key = nullptr);

} // namespace zentova
