// An open folder, and the entries in it reached by their own names: a file is never opened,
// created, renamed or removed through a link, and what a shared folder gets made in it is
// readable and writable by the folder's group. It holds no knowledge of data files.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace zentova {

class TFolderHandle {
public:
    // Opens `folder` (the folder path itself may lead through links: it is the installation's).
    // An empty path is the current folder. Failing to open leaves the handle closed, with the
    // reason in Error().
    explicit TFolderHandle(const std::string& folder);
    // The folder that holds the file at `path`, and the file's own name in it.
    static TFolderHandle ForFile(const std::string& path, std::string& name);
    ~TFolderHandle();
    TFolderHandle(TFolderHandle&& other) noexcept;
    TFolderHandle& operator=(TFolderHandle&& other) noexcept;
    TFolderHandle(const TFolderHandle&) = delete;
    TFolderHandle& operator=(const TFolderHandle&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // errno of the failed open.
    int Error() const { return m_error; }
    // The folder's path, ending with "/".
    const std::string& Path() const { return m_path; }

    // Opens the ordinary file `name` of the folder, never through a link (errno ELOOP), and
    // never a folder, device or pipe (EISDIR, ENXIO: the open does not wait on them) or a file
    // with a second name elsewhere (EMLINK: a hard link planted in a shared folder). With O_CREAT
    // a missing file is made exclusively, so nothing else can stand in its place meanwhile, with
    // the group's read and write rights in a group-writable folder whatever the umask. Returns
    // the descriptor (close-on-exec) or -1 with errno set.
    int Open(const std::string& name, int flags, mode_t mode = 0666) const;
    // Whether an entry of this name exists, whatever it is (a link to nothing counts).
    bool Exists(const std::string& name) const;
    // The entry itself, never what a link names; false with errno set when there is none.
    bool EntryStatus(const std::string& name, struct stat& status) const;
    // Renames `from` over `to` (a link at `to` is replaced, never followed).
    bool Rename(const std::string& from, const std::string& to) const;
    // Renames `from` to `to` only when no entry is called `to` (EEXIST otherwise).
    bool RenameIfFree(const std::string& from, const std::string& to) const;
    bool Remove(const std::string& name) const;
    // Makes a folder `name` (mode as Open's new files, with search rights) and opens it; a link
    // or anything else standing there leaves the result closed.
    TFolderHandle MakeFolder(const std::string& name) const;
    // Opens the sub-folder `name`, never through a link.
    TFolderHandle SubFolder(const std::string& name) const;
    // Makes the names in the folder durable; a file system that cannot only loses that.
    void Sync() const;
    // Whether new files here get the group's rights (the folder is writable by its group).
    bool SharedWithGroup() const;

private:
    TFolderHandle() = default;
    int m_fd = -1;
    int m_error = 0;
    std::string m_path;
};

// What an open of TFolderHandle::Open failed on, in words for the staff and the log.
std::string EntryProblemText(int error);

// Gives a descriptor opened or made in `folder` the group's read and write rights when the
// folder is shared with its group; `created` files only keep their mode otherwise.
void ShareWithGroup(const TFolderHandle& folder, int fd);

} // namespace zentova
