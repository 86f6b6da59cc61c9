// The one owner of a data folder. A server or standalone terminal holds a lock on a file in the
// folder for as long as it runs, so that a second one (of another login, or of another machine
// that shares the folder) is refused instead of numbering its sales from the same counters.
// Client terminals and browser-ordering instances take no lock: they use the owner's folder.
#pragma once

#include <string>

namespace zentova {

// The lock file in the data folder; it holds a line naming its holder.
inline constexpr const char* kDataFolderLockFile = "DataFolder.lock";

class TDataFolderLock {
public:
    enum class TResult { Taken, HeldByAnother };

    explicit TDataFolderLock(std::string folder);
    // Releases the lock.
    ~TDataFolderLock();
    TDataFolderLock(const TDataFolderLock&) = delete;
    TDataFolderLock& operator=(const TDataFolderLock&) = delete;

    // Takes the lock, or finds it held. The lock is the file system's own (flock, which a network
    // file system passes to its server), so a holder that ended, however it ended, left it free
    // and it is taken over. A link or anything else standing at the lock file's name is moved
    // aside (never followed) and told to the staff. A file system that keeps no locks cannot
    // refuse a second owner: the lock is then counted as taken and the staff are told.
    // EInOutError when the lock file cannot be made at all.
    TResult Take();
    // Lets the lock go at once (before the program is started again).
    void Release();
    bool Held() const { return m_fd >= 0; }
    // Who holds the lock another holds, in words ("the login waiter1 on the machine till2
    // (process 4242), since ..."); set by Take.
    const std::string& Holder() const { return m_holder; }

private:
    std::string m_folder;
    int m_fd = -1;
    std::string m_holder;
};

// What a second owner is told: who holds the folder, and how to start as a client instead.
std::string DataFolderRefusalText(const std::string& folder, const std::string& holder);

} // namespace zentova
