// Byte streams with a position: the abstract stream, a memory stream and a file stream.
// Scrambled streams and container windows build on these; data files use the store's channel.
#pragma once

#include "common/exception.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zentova {

// Stream failures: a short read or write, a bad seek, an operation the stream refuses.
ZENTOVA_EXCEPTION(EStreamError, Exception);
// A file that cannot be opened or created; the message names the file and the system's reason.
ZENTOVA_EXCEPTION(EFOpenError, EStreamError);
ZENTOVA_EXCEPTION(EReadError, EStreamError);
ZENTOVA_EXCEPTION(EWriteError, EStreamError);

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Reads up to count bytes at the position; returns how many were read (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes count bytes at the position; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Moves the position and returns the new one; a position before the start is an error.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t GetSize();
    virtual void SetSize(int64_t size) = 0;

    int64_t GetPosition() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }

    // Exactly count bytes, or EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteBuffer(std::string_view bytes) { WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); }
    // Copies count bytes from the source's position (the whole source from 0 when count is 0).
    int64_t CopyFrom(TStream& source, int64_t count);
    // Everything from the position to the end.
    std::string ReadRest();
};

// A stream over bytes held in memory; it grows as it is written.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(m_bytes.size()); }
    void SetSize(int64_t size) override;

    const std::string& Bytes() const { return m_bytes; }
    std::string TakeBytes();
    // Replaces the content and rewinds.
    void SetBytes(std::string bytes);
    void Clear();

private:
    std::string m_bytes;
    int64_t m_position = 0;
};

enum class TFileMode {
    OpenRead,      // an existing file, read only
    OpenReadWrite, // an existing file, read and write
    Create,        // created or truncated, read and write
};

class TFileStream : public TStream {
public:
    // Raises EFOpenError naming the file when it cannot be opened.
    TFileStream(const std::string& path, TFileMode mode);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t size) override;

    const std::string& FileName() const { return m_path; }

private:
    std::string m_path;
    int m_handle = -1;
};

// The new position of a seek on a stream of the given size, or EStreamError when it falls before 0.
int64_t ResolveSeek(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size);

// Whole-file helpers for tools and tests.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);

} // namespace zentova
