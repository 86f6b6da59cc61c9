// A window of another stream: `size` bytes starting at `start`, read and written in place.
#pragma once

#include "common/seek_stream.h"

namespace zentova {

class TBoundsStream;

// Called when the window's size changes (by SetSize or by a write past its end).
using TResizeMethod = std::function<void(TBoundsStream& stream, int64_t newSize)>;

class TBoundsStream : public TSeekStream {
public:
    // The inner stream is not owned and must outlive the window.
    TBoundsStream(TStream& inner, int64_t start, int64_t size, TResizeMethod onResize = {});

    int64_t Read(void* buffer, int64_t count) override;
    // Without a resize method a write stops at the end of the window.
    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t size) override;

    int64_t Start() const { return m_start; }

private:
    TStream& m_inner;
    int64_t m_start;
    TResizeMethod m_onResize;
};

} // namespace zentova
