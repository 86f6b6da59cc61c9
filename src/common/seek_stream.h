// A stream that keeps its own position and size and can tell an observer about each seek.
#pragma once

#include "common/stream.h"

#include <functional>

namespace zentova {

class TSeekStream;

// Called after a seek that changed the position: the stream, whether it moved forward, the old
// and the new position.
using TSeekMethod = std::function<void(TSeekStream& stream, bool forward, int64_t oldPosition, int64_t newPosition)>;

class TSeekStream : public TStream {
public:
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return m_size; }

    void SetOnSeek(TSeekMethod method) { m_onSeek = std::move(method); }

protected:
    int64_t m_position = 0;
    int64_t m_size = 0;

private:
    TSeekMethod m_onSeek;
};

} // namespace zentova
