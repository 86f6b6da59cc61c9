// The installation itself, on a worker: commands before copying, the package's files into the
// destination, commands after. Every screen update is handed to the main thread.
#pragma once

#include "common/thread_x.h"
#include "installer/install_package.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zentova {

inline constexpr const char* kStatusBefore = "Running Processes Before Install";
inline constexpr const char* kStatusCopying = "Copying Files";
inline constexpr const char* kStatusAfter = "Running Processes After Install";
inline constexpr const char* kStatusCompleted = "Installation Completed";

// What the installation shows; every method is called on the main thread.
class TInstallObserver {
public:
    virtual ~TInstallObserver() = default;
    // A new status line; the progress goes back to 0.
    virtual void SetStatus(const std::string& status) = 0;
    virtual void SetProgress(int percent) = 0;
    // A command failed: a message box captioned with the status, then the installer ends.
    virtual void ShowFailure(const std::string& caption, const std::string& message) = 0;
    virtual void InstallFinished() = 0;
};

// Checks every entry name of the package before anything is written: a name that would land
// outside the destination ("..", a rooted name) raises EREFCError naming it and nothing is written.
// Then reads each entry i, reporting round(i / count * 100) before it, into a temporary file
// beside its target (TDestinationFolder: no link below the destination is followed), and only
// when the whole package has been read and written renames them over their targets and reports
// 100. A damaged package, a link in the way or a full disk raises before any installed file is
// replaced. A commit that an earlier run left half done (its journal in the destination) is
// completed before this one stages anything. A target that is busy is tried again while `retry`
// (which waits) returns true; returns false when `retry` ended the copy, whose journal then stays. Programs and scripts (ELF or "#!" files) are made
// executable.
bool CopyPackage(const std::string& packagePath, const std::string& destination,
                 const std::function<void(int)>& progress, const std::function<bool()>& retry);

class TInstallThread : public TThreadX {
public:
    // `pauseScale` multiplies the pauses between the steps (1 in the program).
    TInstallThread(const TInstallPackage& package, std::string destination, bool upgrading, uintptr_t window,
                   TInstallObserver& observer, double pauseScale = 1.0);

protected:
    void ExecuteX() override;

private:
    void Status(const std::string& status);
    void Progress(int percent);
    void Pause(int milliseconds);

    const TInstallPackage& m_package;
    std::string m_destination; // ends with "/"
    bool m_upgrading;
    uintptr_t m_window;
    TInstallObserver& m_observer;
    double m_pauseScale;
    std::string m_status;
};

} // namespace zentova
