// Writing files into an installation folder without ever following a link: every folder is
// opened relative to the destination (openat with O_NOFOLLOW), every file first goes whole into
// a temporary file beside its target, and only when all of them are written are they renamed
// over their targets, after a journal of those renames that the next run completes should the
// commit stop half way. Nothing here knows about packages; CopyPackage feeds it.
#pragma once

#include "common/exception.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zentova {

// A folder or file of the destination that cannot be written, or a link in the way; the message
// names the file and the reason.
ZENTOVA_EXCEPTION(EInstallWriteError, Exception);

enum class TFileKind { Data, Program };

class TDestinationFolder {
public:
    // Creates the destination (and the folders above it) where missing, readable by everyone, and
    // opens it. The destination itself is the folder chosen for the installation; below it
    // nothing is followed. A commit journal left there by a commit that stopped is completed
    // first (see CompleteJournal).
    explicit TDestinationFolder(const std::string& destination);
    // Removes the temporary files of a staging whose commit did not start; those of a commit
    // that ended early stay with its journal for the next run.
    ~TDestinationFolder();
    TDestinationFolder(const TDestinationFolder&) = delete;
    TDestinationFolder& operator=(const TDestinationFolder&) = delete;

    // Writes `content` whole into a temporary file beside `relativePath` ("static/a.refc"), its
    // folders created as needed. A link among its folders or a folder where the file is to go
    // raises EInstallWriteError naming it; so does a failed write (with the reason, such as no
    // space left on the device). Programs get 0755, other files 0644.
    void Stage(const std::string& relativePath, const std::string& content, TFileKind kind);

    // Writes the journal of the renames (synced, renamed into place), renames every staged file
    // over its target in the order staged, syncs their folders and removes the journal. A target
    // that is busy is tried again while `retry` (which waits) returns true; false ends the commit
    // early. Returns false when it ended early; the journal then stays for the next run.
    bool Commit(const std::function<bool()>& retry);

    const std::string& Path() const { return m_path; }

private:
    struct TStaged {
        int folder;
        std::string name;
        std::string temporary;
        std::string path;
        std::string relativePath;
    };

    enum class TMissingFolder { Create, Absent };

    // Renames every temporary of the journal that is still there over its target and removes
    // the journal. A journal that does not read is moved aside to a copy and raises
    // EInstallWriteError naming it; nothing of it is renamed.
    void CompleteJournal();
    void WriteJournal();
    void RemoveJournal();
    void CloseFolders();
    // The folder of a relative path, opened without following links; -1 when it is missing and
    // `missing` is Absent.
    int OpenFolder(const std::string& relativeFolder, TMissingFolder missing = TMissingFolder::Create);
    [[noreturn]] void Fail(const std::string& what, const std::string& path, int error) const;

    std::string m_path; // ends with "/"
    int m_root = -1;
    std::map<std::string, int> m_folders;
    std::vector<TStaged> m_staged;
    bool m_committing = false;
};

// The parts of a relative path ("a/b/c"), empty parts dropped.
std::vector<std::string> PathParts(const std::string& relativePath);

} // namespace zentova
