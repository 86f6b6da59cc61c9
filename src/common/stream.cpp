// Byte streams: shared helpers, memory stream and a file stream over a POSIX descriptor.
#include "common/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zentova {

// This fallback is for streams without a size of their own: it seeks to the end, keeps that
// position as the size and moves back. A stream at 5 of 12 bytes returns 12 and is left at 5.
int64_t TStream::GetSize()
{
    const int64_t position = GetPosition();
    const int64_t size = Seek(0, TSeekOrigin::End);
    SetPosition(position);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A zero or negative count reads nothing and raises nothing; the same holds for WriteBuffer.
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // A count of 0 means the whole source, so the source is rewound first. Any other count copies
    // from where the source already stands.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    constexpr int64_t kChunk = 64 * 1024;
    // The buffer holds at most 64 KiB. For example, 150000 bytes go over in steps of 65536, 65536
    // and 18928.
    std::string buffer(static_cast<size_t>(std::min(count, kChunk)), '\0');
    int64_t left = count;
    while (left > 0) {
        const int64_t step = std::min(left, kChunk);
        // A source that runs short raises EReadError, and the chunks written before it stay
        // written.
        source.ReadBuffer(buffer.data(), step);
        WriteBuffer(buffer.data(), step);
        left -= step;
    }
    return count;
}

std::string TStream::ReadRest()
{
    // A position beyond the end, which seeks allow, yields an empty string instead of a negative
    // length.
    const int64_t left = std::max<int64_t>(0, GetSize() - GetPosition());
    std::string bytes(static_cast<size_t>(left), '\0');
    ReadBuffer(bytes.data(), left);
    return bytes;
}

int64_t ResolveSeek(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size)
{
    int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::Beginning: base = 0; break;
    case TSeekOrigin::Current: base = position; break;
    case TSeekOrigin::End: base = size; break;
    }
    // Only positions before 0 are refused; positions past the end are allowed. On a 4-byte stream,
    // End with -10 raises, while End with +6 gives 10.
    if (offset < 0 && base + offset < 0)
        throw EStreamError("Seek before the start of the stream");
    return base + offset;
}

// --- memory stream ---

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    const int64_t size = GetSize();
    // Reading at or past the end returns 0 without moving.
    if (count <= 0 || m_position >= size)
        return 0;
    const int64_t n = std::min(count, size - m_position);
    std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const int64_t end = m_position + count;
    // Writing past the end grows the bytes with zeros. At size 4 and position 10, writing 2 bytes
    // gives size 12 with bytes 4 to 9 zero.
    if (end > GetSize())
        m_bytes.resize(static_cast<size_t>(end), '\0');
    std::memcpy(m_bytes.data() + m_position, buffer, static_cast<size_t>(count));
    m_position = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    m_position = ResolveSeek(offset, origin, m_position, GetSize());
    return m_position;
}

void TMemoryStream::SetSize(int64_t size)
{
    if (size < 0)
        throw EStreamError("Negative stream size");
    m_bytes.resize(static_cast<size_t>(size), '\0');
    // Shrinking below the position pulls the position back to the new end.
    m_position = std::min(m_position, size);
}

std::string TMemoryStream::TakeBytes()
{
    m_position = 0;
    // The stream is left empty and at 0 after handing its bytes over.
    return std::exchange(m_bytes, {});
}

void TMemoryStream::SetBytes(std::string bytes)
{
    m_bytes = std::move(bytes);
    m_position = 0;
}

void TMemoryStream::Clear()
{
    m_bytes.clear();
    m_position = 0;
}

// --- file stream ---

TFileStream::TFileStream(const std::string& path, TFileMode mode) : m_path(path)
{
    // O_CLOEXEC keeps the descriptor from being inherited by programs this process executes.
    int flags = O_CLOEXEC;
    switch (mode) {
    case TFileMode::OpenRead: flags |= O_RDONLY; break;
    case TFileMode::OpenReadWrite: flags |= O_RDWR; break;
    case TFileMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // The permission bits matter only when Create makes a new file, and the process umask still
    // applies.
    m_handle = ::open(path.c_str(), flags, 0644);
    if (m_handle < 0) {
        const std::string reason = std::strerror(errno);
        if (mode == TFileMode::Create)
            throw EFOpenError("Cannot create file \"" + path + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
    }
    struct stat info {};
    // A directory can be opened read-only, so this check turns that case into the same EFOpenError
    // as a failed open.
    if (::fstat(m_handle, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(m_handle);
        m_handle = -1;
        throw EFOpenError("Cannot open file \"" + path + "\". Is a directory");
    }
}

TFileStream::~TFileStream()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        // The loop keeps reading until `count` bytes have arrived or the file ends, and retries
        // reads interrupted by a signal. A short count is returned only at the end of the file.
        const ssize_t n = ::read(m_handle, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError("Cannot read file \"" + m_path + "\". " + std::strerror(errno));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    int64_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(m_handle, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that fails or writes nothing stops the loop and returns the short count;
        // WriteBuffer turns that into EWriteError.
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::Current)
        whence = SEEK_CUR;
    else if (origin == TSeekOrigin::End)
        whence = SEEK_END;
    // lseek accepts positions past the end. A resulting position before 0 fails here and becomes
    // EStreamError.
    const off_t result = ::lseek(m_handle, static_cast<off_t>(offset), whence);
    if (result < 0)
        throw EStreamError("Cannot seek in file \"" + m_path + "\". " + std::strerror(errno));
    return result;
}

int64_t TFileStream::GetSize()
{
    struct stat info {};
    // The size comes from fstat, so unlike the base GetSize it never moves the position.
    if (::fstat(m_handle, &info) != 0)
        throw EStreamError("Cannot read the size of file \"" + m_path + "\". " + std::strerror(errno));
    return info.st_size;
}

void TFileStream::SetSize(int64_t size)
{
    if (size < 0 || ::ftruncate(m_handle, static_cast<off_t>(size)) != 0)
        throw EStreamError("Cannot resize file \"" + m_path + "\".");
    // As with the memory stream, a position beyond the new size is moved back to it.
    if (GetPosition() > size)
        SetPosition(size);
}

std::string ReadFileBytes(const std::string& path)
{
    // The file closes when `file` goes out of scope, on an exception too.
    TFileStream file(path, TFileMode::OpenRead);
    return file.ReadRest();
}

void WriteFileBytes(const std::string& path, std::string_view bytes)
{
    // Create truncates an existing file, so the file ends up holding exactly `bytes`.
    TFileStream file(path, TFileMode::Create);
    file.WriteBuffer(bytes);
}

} // namespace zentova
