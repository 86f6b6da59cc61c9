// The in-memory user activity log.
#include "store/user_activity_log.h"

namespace zentova {

TUserActivityLog::TUserActivityLog() = default;
TUserActivityLog::~TUserActivityLog() = default;

void TUserActivityLog::Add(const std::string& text)
{
    // The write lock is released on both paths; if push_back throws, the exception is rethrown
    // after EndWrite.
    m_lock.BeginWrite();
    try {
        m_entries.push_back(text);
    } catch (...) {
        m_lock.EndWrite();
        throw;
    }
    m_lock.EndWrite();
}

std::vector<std::string> TUserActivityLog::Get() const
{
    m_lock.BeginRead();
    try {
        // The copy is made while the read lock is held, and the lock is released before the copy
        // is returned.
        std::vector<std::string> copy = m_entries;
        m_lock.EndRead();
        return copy;
    } catch (...) {
        m_lock.EndRead();
        throw;
    }
}

} // namespace zentova
