// Random access to the plain content of a scrambled image held in another stream.
// Only the blocks that cover the requested bytes are restored.
#pragma once

#include "common/alignment_key.h"
#include "common/bit_scrambler.h"
#include "common/seek_stream.h"

namespace zentova {

enum class TStreamAccess { ReadOnly, ReadWrite };

// What a read's progress percentage is of: the bytes asked for, or the whole stream (the
// position reached relative to the size).
enum class TProgressScale { OfRequest, OfStream };

class TEncryptedStream : public TSeekStream {
public:
    // The inner stream holds an image (blocks and length trailer) and must outlive this stream.
    // The size is the length found in the trailer; a trailer that does not fit gives size 0.
    TEncryptedStream(TStream& inner, TStreamAccess access, const TAlignmentKey& key);

    int64_t Read(void* buffer, int64_t count) override;
    // Returns 0 on a read-only stream.
    int64_t Write(const void* buffer, int64_t count) override;
    // Resizes the image and rewrites its trailer; a read-only stream refuses.
    void SetSize(int64_t size) override;

    // A read reports the percentage of its requested count; a write reports the first half while
    // restoring the covered blocks and the second half while scrambling them again.
    void SetOnProgress(TProgressMethod method, TProgressScale scale = TProgressScale::OfRequest)
    {
        m_onProgress = std::move(method);
        m_progressScale = scale;
    }

    bool ReadOnly() const { return m_access == TStreamAccess::ReadOnly; }
    const TAlignmentKey& Key() const { return m_key; }

private:
    int64_t ReadSlaveSize();
    void SetSlaveSize(int64_t size);
    void Report(int percent) const;

    TStream& m_inner;
    TStreamAccess m_access;
    TAlignmentKey m_key;
    TProgressMethod m_onProgress;
    TProgressScale m_progressScale = TProgressScale::OfRequest;
};

} // namespace zentova
