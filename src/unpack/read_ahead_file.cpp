// Read-ahead over a POSIX descriptor.
#include "unpack/read_ahead_file.h"

#include "common/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {

namespace {

constexpr int64_t kMinimumRefill = 16384;

} // namespace

TReadAheadFile::TReadAheadFile(const std::string& path) : m_path(path)
{
    m_handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (m_handle < 0 || ::fstat(m_handle, &info) != 0) {
        const int error = errno;
        if (m_handle >= 0)
            ::close(m_handle);
        throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(error));
    }
    m_size = info.st_size;
}

TReadAheadFile::~TReadAheadFile()
{
    ::close(m_handle);
}

int64_t TReadAheadFile::Read(void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    m_recentSizes[m_nextRecent] = count;
    m_nextRecent = (m_nextRecent + 1) % m_recentSizes.size();
    if (static_cast<int64_t>(m_end - m_start) < count)
        Refill(count);
    const auto taken = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(m_end - m_start)));
    std::memcpy(buffer, m_buffer.data() + m_start, taken);
    m_start += taken;
    return static_cast<int64_t>(taken);
}

// Keeps the unread rest at the front and fills up to twice the largest of the minimum, this
// request and the average of the last four, so that a steady reader refills about every other
// request and a reader whose sizes jump does not refill on every one.
void TReadAheadFile::Refill(int64_t requested)
{
    int64_t average = 0;
    for (int64_t size : m_recentSizes)
        average += size;
    average /= static_cast<int64_t>(m_recentSizes.size());
    const auto target = static_cast<size_t>(2 * std::max({kMinimumRefill, requested, average}));

    const size_t rest = m_end - m_start;
    std::memmove(m_buffer.data(), m_buffer.data() + m_start, rest);
    m_start = 0;
    m_end = rest;
    if (m_buffer.size() < target)
        m_buffer.resize(target);
    while (m_end < target) {
        const ssize_t got = ::read(m_handle, m_buffer.data() + m_end, target - m_end);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError("Cannot read file \"" + m_path + "\". " + std::strerror(errno));
        if (got == 0)
            break;
        m_end += static_cast<size_t>(got);
    }
}

} // namespace zentova
