// A file read front to back through a read-ahead buffer that adapts to the sizes asked for, so
// that a pass over a large file costs few system calls and a bounded amount of memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zentova {

class TReadAheadFile {
public:
    // Raises EFOpenError naming the file when it cannot be opened for reading.
    explicit TReadAheadFile(const std::string& path);
    ~TReadAheadFile();
    TReadAheadFile(const TReadAheadFile&) = delete;
    TReadAheadFile& operator=(const TReadAheadFile&) = delete;

    // Reads up to `count` bytes; fewer only at the end of the file.
    int64_t Read(void* buffer, int64_t count);
    int64_t Size() const { return m_size; }
    // How many bytes the buffer may hold now; it grows only as the requests grow.
    size_t Capacity() const { return m_buffer.size(); }

private:
    void Refill(int64_t requested);

    std::string m_path;
    int m_handle = -1;
    int64_t m_size = 0;
    std::string m_buffer;
    size_t m_start = 0; // first unread byte of the buffer
    size_t m_end = 0;   // one past the last byte read into it
    std::array<int64_t, 4> m_recentSizes{};
    size_t m_nextRecent = 0;
};

} // namespace zentova
