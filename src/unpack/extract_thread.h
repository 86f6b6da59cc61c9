// The self-extractor's work: unpacking the carried files into a new temporary folder, starting
// the carried program and waiting for it, and removing the folder again, logging every step.
// Widget-free: progress and the window's part reach the caller through hooks.
#pragma once

#include "common/thread.h"

#include <functional>
#include <string>
#include <vector>

namespace zentova {

// The file that marks a folder as an extraction's: its run holds a lock on it while the folder is
// in use, the carried program's included.
inline constexpr const char* kExtractionLockName = ".extraction.lock";

// Removes every folder in `userTemp` that an extraction left behind when it was killed: one whose
// lock file nobody holds. Folders without that file, and those of runs still going, stay.
void RemoveAbandonedExtractions(const std::string& userTemp);

struct TExtractOptions {
    std::string ownPath;  // the self-extracting file, whose checksum has been checked
    std::string tempBase; // where the per-user temporary folder lies; empty: the system's
};

// Hooks are called on the extracting thread; the window hands them on to its own thread.
struct TExtractHooks {
    std::function<void(int percent)> progress;
    std::function<void()> hideWindow;                          // before the carried program starts
    std::function<void(const std::string& message)> failed;    // after the message is logged
    std::function<void()> finished;                            // last, after success or failure
};

class TExtractThread : public TThread {
public:
    TExtractThread(TExtractOptions options, TExtractHooks hooks);
    ~TExtractThread() override;

    // The whole run on the calling thread; failures are logged and handed to `failed`, and the
    // temporary folder goes either way.
    void Run();

    // Known once the run has made them.
    const std::string& TempDir() const { return m_tempDir; }
    const std::string& LogPath() const { return m_logPath; }
    // The carried program's exit code once it has ended (0 when none was started); the
    // extractor ends with it, so that the program's failure is its failure too.
    int ProgramExitCode() const { return m_programExitCode; }

protected:
    void Execute() override { Run(); }

private:
    void Extract();
    // Makes and locks the folder's lock file.
    void MarkInUse(const std::string& folder);

    TExtractOptions m_options;
    TExtractHooks m_hooks;
    std::string m_tempDir;
    std::string m_logPath;
    int m_programExitCode = 0;
    int m_lock = -1; // the lock on the folder's lock file, held for the whole run
};

} // namespace zentova
