// The folder remover: deletes one folder of the user's program shortcuts (the Start menu) with
// everything in it. Plain C++ and POSIX only: the remover is built from this file alone.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentova {

// A folder that could not be removed, or a name that does not lie inside the Start menu.
class EFolderRemoveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's folder of program shortcuts: $XDG_DATA_HOME/applications, else
// ~/.local/share/applications. Ends with "/".
std::string StartMenuFolder();

// The folder that `name` ("Group\Folder" or "Group/Folder") names under `startMenu`, ending with
// "/". EFolderRemoveError for a name that is empty, rooted or has a "." or ".." part, or whose
// folders lead out of the Start menu through a link.
std::string RemoverTarget(const std::string& startMenu, const std::string& name);

// Depth first: every sub-folder (hidden ones too; links are never followed), then every other
// entry, then the folder itself. A file the user has marked read-only is left alone, so its
// folder stays; a folder mounted inside (another file system, or a folder bound there), found
// from the kernel's mount ids (else its mount list), is not entered, so its mount folder stays
// too, and neither is a target that is a mount itself; the first folder that cannot be removed
// raises EFolderRemoveError.
// In a namespace of its own: the common library's DeleteDirectory, which the other programs use,
// leaves a folder that cannot be emptied without an error.
namespace remover {
void DeleteDirectory(const std::string& folder);
}

// The program: the first argument names the folder, the others are ignored, and without one
// nothing happens. Returns the exit code; a failure is reported on `errors`.
int RunRemover(const std::string& startMenu, const std::vector<std::string>& arguments, std::ostream& errors);

} // namespace zentova
