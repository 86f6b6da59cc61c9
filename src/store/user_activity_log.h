// The user activity log of one run: what the users did, in order, kept in memory only and never
// written to disk. Any thread may add or read; the unhandled-error report reads a copy.
#pragma once

#include "common/mrews_lock.h"

#include <string>
#include <vector>

namespace zentova {

class TUserActivityLog {
public:
    TUserActivityLog();
    ~TUserActivityLog();
    TUserActivityLog(const TUserActivityLog&) = delete;
    TUserActivityLog& operator=(const TUserActivityLog&) = delete;

    // Appends an entry under the write lock.
    void Add(const std::string& text);
    // A copy of the entries, oldest first, taken under the read lock.
    std::vector<std::string> Get() const;

private:
    // Readers (error reports from any thread) share the list; a writer has it alone.
    mutable TMultiReadExclusiveWriteSynchronizer m_lock{TLockMode::Strict};
    std::vector<std::string> m_entries;
};

} // namespace zentova
