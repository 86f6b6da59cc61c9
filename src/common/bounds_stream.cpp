// Window streams: every access is moved into the window and clipped to it.
#include "common/bounds_stream.h"

#include <algorithm>

namespace zentova {

TBoundsStream::TBoundsStream(TStream& inner, int64_t start, int64_t size, TResizeMethod onResize)
    : m_inner(inner), m_start(start), m_onResize(std::move(onResize))
{
    // The window is checked before its size is stored, so a negative start or size never takes
    // effect.
    if (start < 0 || size < 0)
        throw EStreamError("A stream window cannot start or end before its stream");
    m_size = size;
}

int64_t TBoundsStream::Read(void* buffer, int64_t count)
{
    // Reads are clipped to the bytes left in the window. At or past its end, the read returns 0
    // without touching the inner stream.
    const int64_t wanted = std::min(count, m_size - m_position);
    if (wanted <= 0)
        return 0;
    // The inner stream is moved to the window's offset before every access. So the window does not
    // depend on where the inner stream was left.
    m_inner.SetPosition(m_start + m_position);
    const int64_t read = m_inner.Read(buffer, wanted);
    m_position += read;
    return read;
}

int64_t TBoundsStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // With a resize method, a write past the end first grows the window through SetSize, which
    // reports the new size. Without one, the write is clipped below.
    if (m_position + count > m_size && m_onResize)
        SetSize(m_position + count);
    const int64_t allowed = std::min(count, m_size - m_position);
    if (allowed <= 0)
        return 0;
    m_inner.SetPosition(m_start + m_position);
    const int64_t written = m_inner.Write(buffer, allowed);
    m_position += written;
    return written;
}

void TBoundsStream::SetSize(int64_t size)
{
    if (size < 0)
        throw EStreamError("Negative stream size");
    m_size = size;
    if (m_onResize)
        m_onResize(*this, size);
}

} // namespace zentova
