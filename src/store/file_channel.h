// The one channel through which data files are read and written. It holds no record layout of
// its own (the record primitives lay fields on it); every failure raises EInOutError naming the
// file and the byte offset.
#pragma once

#include "common/folder_handle.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentova {

// Every open goes through the file's folder by the file's own name: a link, a folder, a device or
// a second name (hard link) standing at the data file's name is refused with EInOutError, never
// followed, and what a rewrite replaces is the entry itself. Files made in a folder shared with
// its group are readable and writable by the group.
class TFileChannel {
public:
    enum class TMode { Closed, Read, Rewrite, Append };

    TFileChannel() = default;
    // An unfinished rewrite is discarded (its temporary file removed, the old file kept);
    // bytes of an append that were not flushed are dropped.
    ~TFileChannel();
    TFileChannel(const TFileChannel&) = delete;
    TFileChannel& operator=(const TFileChannel&) = delete;

    // An existing file, read position 0.
    void OpenRead(const std::string& path);
    // The same, but a missing file gives false instead of an error (the load contract: a
    // missing file means defaults).
    bool OpenReadIfExists(const std::string& path);
    // Starts a new content for the file (created when missing). The bytes go to a temporary
    // file beside it, made exclusively; Close makes them durable and renames them over the old
    // file, so a crash leaves either the old or the new file, never a torn one. The new file
    // keeps the old one's mode and group, read from the old file's own descriptor. A link at
    // the name is moved aside by its own name and told (a terminal that does not keep the
    // folder refuses instead).
    void OpenRewrite(const std::string& path);
    // Opens the file in place for reading and writing (created when missing), positioned at
    // its end. Writes land in the file itself; Flush makes them durable; Truncate cuts a torn
    // tail; Seek allows back-patching.
    void OpenAppend(const std::string& path);
    // Finishes the operation: a rewrite is flushed, synced and renamed over the old file, an
    // append is flushed and synced. The channel is closed afterwards even when this raises.
    void Close();

    void Read(void* buffer, std::size_t count);
    void Write(const void* buffer, std::size_t count);
    // Writes pending bytes to the file and syncs them to the disk (append and rewrite).
    void Flush();
    // Cuts the file to `length` bytes (append only); the position moves to the new end when it
    // lay beyond it.
    void Truncate(std::uint64_t length);

    bool Eof() const;
    std::uint64_t FileSize() const;
    std::uint64_t Position() const { return m_position; }
    // Moves the read/write position anywhere from 0 to the file's end.
    void Seek(std::uint64_t offset);

    bool IsOpen() const { return m_mode != TMode::Closed; }
    TMode Mode() const { return m_mode; }
    // The data file's own name (not the temporary file of a rewrite).
    const std::string& FileName() const { return m_fileName; }

private:
    void Open(const std::string& path, TMode mode, bool mustExist);
    [[noreturn]] void Fail(const std::string& what, std::uint64_t offset) const;
    [[noreturn]] void FailErrno(const std::string& what, std::uint64_t offset, int error) const;
    void RequireOpen(const char* operation) const;
    void RequireWritable(const char* operation) const;
    void FlushBuffer();
    void FillReadBuffer();
    void Discard() noexcept;
    int CreateTemporary();
    void SetAsideLinkAtName();

    TMode m_mode = TMode::Closed;
    int m_fd = -1;
    std::string m_fileName;
    std::string m_tempName;
    // The data file's folder, and the names in it of the file and of a rewrite's temporary file.
    std::unique_ptr<TFolderHandle> m_folder;
    std::string m_entryName;
    std::string m_tempEntryName;
    std::uint64_t m_position = 0;
    std::uint64_t m_size = 0;
    // Bytes read ahead: they start at file offset m_readStart.
    std::vector<char> m_readBuffer;
    std::uint64_t m_readStart = 0;
    // Bytes written but not yet handed to the file: they start at file offset m_writeStart.
    std::vector<char> m_writeBuffer;
    std::uint64_t m_writeStart = 0;
};

// Whether a file name is that of a rewrite's temporary file: the data file's name + ".~" + eight
// lower-case hexadecimal digits.
bool IsLeftoverSaveName(const std::string& name);
// Removes the temporary files that rewrites killed half-way left in `folder`. A rewrite holds a
// lock on its temporary file until it ends, so a save still running (of any instance) keeps its
// file; an entry of such a name that is not an ordinary file (a link) is not opened or removed.
// Returns the paths removed.
std::vector<std::string> RemoveLeftoverSaves(const std::string& folder);

// Data files this terminal found it could not use and must not touch: a client terminal's data
// folder belongs to the server terminal, so a file there that did not read is neither moved nor
// saved over by the client. Such a file reads as missing (its defaults) and every write to it
// is refused with an EInOutError naming it, for as long as the same entry stands at its path
// (until it is cleared, at a new start): once the server terminal has put it aside, mended or
// rewritten it, the path is used again.
void LeaveDataFileAlone(const std::string& path);
bool IsDataFileLeftAlone(const std::string& path);
void ClearDataFilesLeftAlone();
// Removes a data file (the entry itself, whatever it is), for a list saved with nothing in it:
// a missing file reads as empty, while a file of no bytes is taken for damage. A file left alone
// is refused like every write to it; a missing file is no error.
void RemoveDataFile(const std::string& path);
// Whether a data file is there to be read: an entry stands at its name (a link counts, and then
// fails to read) and is not left alone.
bool DataFileExists(const std::string& path);

} // namespace zentova
