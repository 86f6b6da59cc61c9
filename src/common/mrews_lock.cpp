// The reader/writer lock.
#include "common/mrews_lock.h"

#include "common/error_reporter.h"
#include "common/thread.h"

#include <algorithm>

namespace zentova {

TMREWSFrameWork::TMREWSFrameWork(TLockMode mode) : m_strict(mode == TLockMode::Strict) {}

TMREWSFrameWork::~TMREWSFrameWork()
{
    // CheckFree reports only once, so if the derived destructor already ran it, this call returns
    // at once.
    CheckFree();
}

void TMREWSFrameWork::CheckFree() noexcept
{
    if (m_freeChecked)
        return;
    m_freeChecked = true;
    std::string message;
    {
        std::lock_guard lock(m_guard);
        if (m_writeDepth > 0)
            message = "Tryed to free with write lock still active, writer: " + SenderToString(m_writer);
        else if (!m_readers.empty())
            message = "Tryed to free with read lock(s) still active, readers: " + ReaderList();
    }
    // The message is built under the guard but reported after the guard is released, so the error
    // reporter runs without m_guard held.
    if (!message.empty())
        ReportError(EMREWSFrameWorkException(message).ClassName(), message);
}

bool TMREWSFrameWork::BeginRead(TLockKey key)
{
    std::unique_lock lock(m_guard);
    // GrantRead both tests the rules and records the entry, so a true result means the lock is
    // already held. Each notify_all wakes every waiter, readers and writers alike, and each one
    // tests the rules again.
    while (!GrantRead(key))
        m_released.wait(lock);
    return true;
}

bool TMREWSFrameWork::BeginWrite(TLockKey key)
{
    std::unique_lock lock(m_guard);
    while (!GrantWrite(key))
        m_released.wait(lock);
    return true;
}

bool TMREWSFrameWork::CanBeginRead(TLockKey key)
{
    std::lock_guard lock(m_guard);
    return GrantRead(key);
}

bool TMREWSFrameWork::CanBeginWrite(TLockKey key)
{
    std::lock_guard lock(m_guard);
    return GrantWrite(key);
}

void TMREWSFrameWork::EndRead(TLockKey key)
{
    {
        std::lock_guard lock(m_guard);
        // The search starts from the newest entry and removes one entry of the key. Entries of one
        // key are equal, so the choice only changes the order shown by GetReaderList.
        const auto entry = std::find(m_readers.rbegin(), m_readers.rend(), key);
        if (entry == m_readers.rend())
            throw EMREWSFrameWorkException("Tryed to end non-existent read lock, sender: " + SenderToString(key));
        // std::next(entry).base() turns the reverse iterator into a forward iterator to the same
        // element.
        m_readers.erase(std::next(entry).base());
    }
    m_released.notify_all();
}

void TMREWSFrameWork::EndWrite(TLockKey key)
{
    {
        std::lock_guard lock(m_guard);
        // Both tests are needed because m_writer keeps its last value after m_writeDepth returns
        // to 0.
        if (m_writer != key || m_writeDepth == 0)
            throw EMREWSFrameWorkException("Tryed to end non-existent write lock, sender: " + SenderToString(key));
        --m_writeDepth;
    }
    m_released.notify_all();
}

bool TMREWSFrameWork::GrantRead(TLockKey key)
{
    if (m_writeDepth > 0 && m_writer != key)
        return false;
    m_readers.push_back(key);
    return true;
}

bool TMREWSFrameWork::GrantWrite(TLockKey key)
{
    const bool readsAlready = std::find(m_readers.begin(), m_readers.end(), key) != m_readers.end();
    // The strict check comes before any waiting, so an exception, not a block, answers a reader
    // asking to write. A writer that re-entered as a reader still passes, because m_writeDepth is
    // above 0. Example: thread 7 reads and no one writes; strict throws, and non-strict with 7 as
    // the only reader grants the write with depth 1.
    if (m_strict && readsAlready && m_writeDepth == 0)
        throw EMREWSFrameWorkException("Tryed to promote read to write lock, sender: " + SenderToString(key));
    if (m_writeDepth > 0 && m_writer != key)
        return false;
    // A read entry of any other sender blocks the write, however many of the sender's own entries
    // there are.
    if (std::any_of(m_readers.begin(), m_readers.end(), [key](TLockKey reader) { return reader != key; }))
        return false;
    m_writer = key;
    ++m_writeDepth;
    return true;
}

std::string TMREWSFrameWork::GetReaderList() const
{
    std::lock_guard lock(m_guard);
    return ReaderList();
}

std::string TMREWSFrameWork::ReaderList() const
{
    std::string list;
    for (const TLockKey reader : m_readers) {
        if (!list.empty())
            list += ", ";
        list += SenderToString(reader);
    }
    return list;
}

std::string TMREWSFrameWork::SenderToString(TLockKey key) const
{
    return std::to_string(key);
}

int TMREWSFrameWork::GetOccurances(TLockKey key, const std::vector<TLockKey>& list)
{
    return static_cast<int>(std::count(list.begin(), list.end(), key));
}

void TMREWSFrameWork::SetOccurances(TLockKey key, std::vector<TLockKey>& list, int count)
{
    int kept = 0;
    // The counter rises on every matching entry, and each one past count is erased. Example:
    // [3,5,3,3], key 3, count 1 gives [3,5]; with count 4 nothing is erased and the loop appends
    // one 3.
    std::erase_if(list, [&](TLockKey entry) { return entry == key && ++kept > count; });
    for (; kept < count; ++kept)
        list.push_back(key);
}

TMultiReadExclusiveWriteSynchronizer::TMultiReadExclusiveWriteSynchronizer(TLockMode mode)
    : TMREWSFrameWork(mode)
{
}

TMultiReadExclusiveWriteSynchronizer::~TMultiReadExclusiveWriteSynchronizer()
{
    // The check runs here so the error message still uses this class's "(Thread ID: …)" text.
    CheckFree();
}

bool TMultiReadExclusiveWriteSynchronizer::BeginRead()
{
    // The key is whatever CurrentThread() returns, so each thread's begins and ends must be paired
    // on that same thread.
    return BeginRead(CurrentThread());
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite()
{
    return BeginWrite(CurrentThread());
}

void TMultiReadExclusiveWriteSynchronizer::EndRead()
{
    EndRead(CurrentThread());
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite()
{
    EndWrite(CurrentThread());
}

std::string TMultiReadExclusiveWriteSynchronizer::SenderToString(TLockKey key) const
{
    return "(Thread ID: " + std::to_string(key) + ")";
}

} // namespace zentova
