// The main menu's backup: the worker started at the first main menu of a run, its picture on the
// menu panel ("mpbackupimg") and the running flag the screen flow asks before every change.
#pragma once

#include "common/menu_backup_thread.h"
#include "shell/ui/backup_pictures.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <string>

class QWidget;

namespace zentova {

class TMenuBackup : public QObject, public TBackupIndicator {
public:
    // The picture goes on the menu panel at its right, level with the first module button;
    // `dataFolder` is what gets backed up.
    TMenuBackup(QObject* owner, QWidget* menu, TBackupImageProvider pictures, std::string dataFolder);
    // A worker still running is stopped first; the copy it is making is finished.
    ~TMenuBackup() override;

    // Starts the worker (a running one is stopped first). The flag is set at once, so no screen
    // change slips in before the worker's first step.
    void Start();
    // Stops the worker, serving the main thread's events meanwhile.
    void Stop();
    bool Running() const { return m_running; }
    QLabel* Picture() const { return m_picture; }

    void SetBackupRunning(bool running) override { m_running = running; }
    void ShowBackupPicture(TBackupPicture picture) override;
    void ShowFadeFrame(int frame) override;
    void HideBackupPicture() override;

private:
    TBackupImageProvider m_pictures;
    std::string m_dataFolder;
    QPointer<QLabel> m_picture;
    TMenuBackupThread* m_thread = nullptr;
    bool m_running = false;
};

} // namespace zentova
