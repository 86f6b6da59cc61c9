// Where the last committed record of a transaction file ends, kept in a small file beside it
// ("DAT.dynamic.tail"), so that an append finds its place without reading the whole file. The
// hint is never trusted blindly: it names the data file's inode and record count, and the record
// it points at must parse to exactly its end; a hint that fails any check is ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentova {

struct TTransTail {
    std::uint64_t inode = 0;
    std::uint32_t count = 0;
    // Offsets of the last record's first byte and of the byte after it (both the header's end
    // for a file without records).
    std::uint64_t lastStart = 0;
    std::uint64_t end = 0;

    bool operator==(const TTransTail&) const = default;
};

std::string TransTailPath(const std::string& dataPath);
// The inode of the file at `path`; 0 when it cannot be read.
std::uint64_t FileInode(const std::string& path);

std::optional<TTransTail> ReadTransTail(const std::string& dataPath);
// Written without syncing: a hint that a crash loses or leaves behind is caught by its checks.
// Failing to write it costs only speed, so it never raises.
void WriteTransTail(const std::string& dataPath, const TTransTail& tail) noexcept;
void RemoveTransTail(const std::string& dataPath) noexcept;

} // namespace zentova
