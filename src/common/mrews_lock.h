// The re-entrant multi-reader / single-writer lock, keyed by sender (the thread for
// TMultiReadExclusiveWriteSynchronizer). It guards shared lists of workers, not business state.
#pragma once

#include "common/exception.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zentova {

// Misuse of the lock; the lock is left as it was.
ZENTOVA_EXCEPTION(EMREWSFrameWorkException, Exception);

using TLockKey = std::int32_t;

enum class TLockMode {
    NonStrict, // a sole reader may promote itself to writer
    Strict,    // a reader asking for the write lock is an error
};

// Rules: a read is granted when there is no writer or the sender is the writer; a write is
// granted when there is no writer or the sender is the writer, and every read entry is the
// sender's. So the writer may re-enter and read, and (non-strict) a sole reader may promote.
// Two readers that both ask to promote wait for each other for ever: promotion is only for
// callers that something else already serialises.
class TMREWSFrameWork {
public:
    explicit TMREWSFrameWork(TLockMode mode);
    // A lock still held is misuse, reported as an EMREWSFrameWorkException to the error reporter
    // (a destructor that raised would end the program from unique_ptr or while unwinding).
    virtual ~TMREWSFrameWork();
    TMREWSFrameWork(const TMREWSFrameWork&) = delete;
    TMREWSFrameWork& operator=(const TMREWSFrameWork&) = delete;

    // Wait until granted; return true.
    bool BeginRead(TLockKey key);
    bool BeginWrite(TLockKey key);
    void EndRead(TLockKey key);
    void EndWrite(TLockKey key);
    // One attempt: take the lock and return true when the rules grant it, else return false.
    bool CanBeginRead(TLockKey key);
    bool CanBeginWrite(TLockKey key);

    // All read entries, oldest first, through SenderToString, joined by ", ".
    std::string GetReaderList() const;
    // The text of a sender in error messages.
    virtual std::string SenderToString(TLockKey key) const;

    // How many entries of the key the list holds.
    static int GetOccurances(TLockKey key, const std::vector<TLockKey>& list);
    // Keeps the first `count` entries of the key, removes its later ones and appends missing ones.
    static void SetOccurances(TLockKey key, std::vector<TLockKey>& list, int count);

protected:
    // Reports freeing a held lock. The most derived destructor calls it, while its own
    // SenderToString still answers; the base destructor then does not repeat it.
    void CheckFree() noexcept;

private:
    bool GrantRead(TLockKey key);  // guard held
    bool GrantWrite(TLockKey key); // guard held
    std::string ReaderList() const; // guard held

    const bool m_strict;
    mutable std::mutex m_guard;
    std::condition_variable m_released;
    TLockKey m_writer = 0;
    std::int32_t m_writeDepth = 0; // 0: no writer (m_writer keeps its last value)
    std::vector<TLockKey> m_readers; // one entry per read lock held
    bool m_freeChecked = false;
};

// The lock keyed by the calling thread's identifier.
class TMultiReadExclusiveWriteSynchronizer : public TMREWSFrameWork {
public:
    explicit TMultiReadExclusiveWriteSynchronizer(TLockMode mode);
    ~TMultiReadExclusiveWriteSynchronizer() override;

    using TMREWSFrameWork::BeginRead;
    using TMREWSFrameWork::BeginWrite;
    using TMREWSFrameWork::EndRead;
    using TMREWSFrameWork::EndWrite;
    bool BeginRead();
    bool BeginWrite();
    void EndRead();
    void EndWrite();

    // "(Thread ID: " + key + ")".
    std::string SenderToString(TLockKey key) const override;
};

} // namespace zentova
