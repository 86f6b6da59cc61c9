// Position bookkeeping shared by window and scrambled streams.
#include "common/seek_stream.h"

namespace zentova {

int64_t TSeekStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t old = m_position;
    m_position = ResolveSeek(offset, origin, m_position, m_size);
    if (m_position != old && m_onSeek)
        m_onSeek(*this, m_position > old, old, m_position);
    return m_position;
}

} // namespace zentova
