// Rolling backups of the data files: each copy is a folder under the backup root, named after
// the moment it was taken, that counts only once its empty marker file "BackupCompleted" is
// there. The copy runs on its own worker. The main menu's picture of it is menu_backup_thread.h.
#pragma once

#include "common/thread_x.h"

#include <functional>
#include <string>
#include <vector>

namespace zentova {

class TFolderHandle;

inline constexpr const char* kBackupCompletedFile = "BackupCompleted";

// The backup root of a data folder: its sub-folder "backups/".
std::string BackupRoot(const std::string& dataFolder);

// Fills the list with the completed backup folders of the root (each ending with "/"), newest
// first by the moment in their names; folders named after a moment still to come (taken while
// the clock stood ahead) come after all others. Folders without the marker, and folders whose
// names are not backup names, are left out.
void GetSortedBackupDirList(const std::string& root, std::vector<std::string>& list);

// One backup of the data folder's "*.dynamic" files (not the second copies "…2.dynamic"; only
// ordinary files, never what a link names) into a new folder of its backup root (never a link); afterwards only the newest `maxBackups` completed folders
// stay, and folders of copies cut short are removed. A copy that fails is removed at once and
// its error ("The backup could not be completed ...") goes to the error reporter; the next
// start tries again.
class TIncrementalBackupThread : public TThreadX {
public:
    TIncrementalBackupThread(int maxBackups, std::string dataFolder);

    // The backup itself; the thread's body, and callable on any thread.
    void DoBackup();
    // Whether DoBackup made a complete copy.
    bool Completed() const { return m_completed; }

protected:
    void ExecuteX() override;

private:
    void CopyDataFiles(const TFolderHandle& data, const TFolderHandle& backup) const;
    void RemoveOldBackups(const std::string& root, const std::string& kept) const;

    int m_maxBackups;
    std::string m_dataFolder;
    bool m_completed = false;
};

// Called on the backup's worker with each data file's name just before it is copied; none by
// default. Tests hold a copy there to see what the main menu shows meanwhile.
using TBackupFileHook = std::function<void(const std::string& name)>;
void SetBackupFileHook(TBackupFileHook hook);

// Runs one backup on a TIncrementalBackupThread and returns when its body has ended, calling
// `progress` at once and then every 100 ms meanwhile; true when the copy was completed (an error
// of the copy has gone to the error reporter). MaxBackups of 0 or less raises
// "MaxBackups must be greater than zero.".
bool IncrementalBackup(int maxBackups, const std::string& dataFolder, const std::function<void()>& progress = {});

} // namespace zentova
