// The main window's backup: the data folder copied in the background the first time a terminal
// that owns its data shows the main menu; screen changes wait for it.
#include "shell/ui/main_window.h"

#include "shell/screen_flow.h"
#include "shell/ui/main_menu.h"
#include "shell/ui/main_screen.h"
#include "shell/ui/menu_backup.h"
#include "store/data_store.h"

namespace zentova {

void Tmfrm::RegisterBackup()
{
    // A child of the main window: it lives as long as the window does.
    auto* backup = new TMenuBackup(this, m_mainMenu, TBackupImageProvider(TBackupImageProvider::PicturesOf(m_pictures)),
                                   DynamicDir());
    m_mainScreen->Hooks().StartMenuBackup = [backup] { backup->Start(); };
    m_mainScreen->Hooks().StopMenuBackup = [backup] { backup->Stop(); };
    m_flow->Hooks().BackupRunning = [backup] { return backup->Running(); };
}

} // namespace zentova
