// The user activity log of one run: what the users did, in order, kept in memory only. Any
// thread may append; the unhandled-error report reads it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace zentova {

class TUserActivityLog {
public:
    void Append(const std::string& entry);
    // A copy of the entries, oldest first.
    std::vector<std::string> Entries() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_entries;
};

} // namespace zentova
