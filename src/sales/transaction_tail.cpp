// The tail hint beside a transaction file. It is not a data file of the program: it holds no
// business data and is written with plain descriptor calls, without the sync of a data file, but
// like every file of the data folder it is opened by its own name, never through a link.
#include "sales/transaction_tail.h"

#include "common/folder_handle.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {

namespace {

constexpr std::size_t kTailSize = 8 + 4 + 8 + 8;

void Put(std::uint8_t*& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        *out++ = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t Get(const std::uint8_t*& in, int width)
{
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | in[i];
    in += width;
    return value;
}

} // namespace

std::string TransTailPath(const std::string& dataPath)
{
    return dataPath + ".tail";
}

std::uint64_t FileInode(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_ino);
}

std::optional<TTransTail> ReadTransTail(const std::string& dataPath)
{
    std::string name;
    const TFolderHandle folder = TFolderHandle::ForFile(TransTailPath(dataPath), name);
    const int fd = folder.Open(name, O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    std::uint8_t bytes[kTailSize + 1];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    ::close(fd);
    if (got != static_cast<ssize_t>(kTailSize))
        return std::nullopt;
    const std::uint8_t* in = bytes;
    TTransTail tail;
    tail.inode = Get(in, 8);
    tail.count = static_cast<std::uint32_t>(Get(in, 4));
    tail.lastStart = Get(in, 8);
    tail.end = Get(in, 8);
    return tail;
}

void WriteTransTail(const std::string& dataPath, const TTransTail& tail) noexcept
{
    std::uint8_t bytes[kTailSize];
    std::uint8_t* out = bytes;
    Put(out, tail.inode, 8);
    Put(out, tail.count, 4);
    Put(out, tail.lastStart, 8);
    Put(out, tail.end, 8);
    std::string name;
    const TFolderHandle folder = TFolderHandle::ForFile(TransTailPath(dataPath), name);
    const int fd = folder.Open(name, O_WRONLY | O_CREAT);
    if (fd < 0)
        return;
    if (::pwrite(fd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes) || ::ftruncate(fd, kTailSize) != 0)
        folder.Remove(name);
    ::close(fd);
}

void RemoveTransTail(const std::string& dataPath) noexcept
{
    ::unlink(TransTailPath(dataPath).c_str());
}

} // namespace zentova
