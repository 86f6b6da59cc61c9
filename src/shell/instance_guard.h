// The single-instance guard of server and standalone terminals. A lock file stands for the
// named lock, and a cell file, locked for as long as the first instance lives, holds the
// endpoint of that first instance.
#pragma once

#include <string>

namespace zentova {

// The program's identity text from which the guard's names are made.
inline constexpr const char* kProgramIdentity = "THISPROGRAMID" "ZentovaSystemID{C57A0E4B-CCE3-4CE8-AA7D-ADDA17466CDF}";

struct TGuardNames {
    std::string Activate;
    std::string Stop;
    std::string Lock;
    std::string Cell;
};

// The identity with everything but letters and digits dropped and then the marker
// "THISPROGRAMID" removed (its first occurrence, any case).
std::string GuardIdentityRemainder(const std::string& identity);
// The four names, each at most 260 characters.
TGuardNames MakeGuardNames(const std::string& identity);

class TInstanceGuard {
public:
    enum class TResult { FirstInstance, SecondInstance };

    // Files live in `folder` (ends with "/").
    TInstanceGuard(std::string folder, TGuardNames names);
    ~TInstanceGuard();
    TInstanceGuard(const TInstanceGuard&) = delete;
    TInstanceGuard& operator=(const TInstanceGuard&) = delete;

    // Takes the lock (waiting for it). When no other instance holds the cell, this one takes
    // it and stores `ownHandle` there; otherwise the activate message goes to the handle in the
    // cell. The lock is released either way.
    TResult Check(const std::string& ownHandle);
    // Gives the cell up, so that a new copy started now passes the check.
    void Release();

    const TGuardNames& Names() const { return m_names; }

private:
    std::string m_folder;
    TGuardNames m_names;
    int m_cellFd = -1;
};

} // namespace zentova
