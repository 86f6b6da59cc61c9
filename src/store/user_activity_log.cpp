// The in-memory user activity log.
#include "store/user_activity_log.h"

namespace zentova {

void TUserActivityLog::Append(const std::string& entry)
{
    std::lock_guard lock(m_lock);
    m_entries.push_back(entry);
}

std::vector<std::string> TUserActivityLog::Entries() const
{
    std::lock_guard lock(m_lock);
    return m_entries;
}

} // namespace zentova
