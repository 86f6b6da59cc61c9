// The main menu's backup worker, picture and running flag.
#include "shell/ui/menu_backup.h"

#include "common/implicit_sync.h"
#include "common/sync_terminate.h"
#include "shell/main_menu_layout.h"

#include <QLabel>
#include <QWidget>

#include <chrono>
#include <thread>
#include <utility>

namespace zentova {
namespace {

// The gap in pixels between the picture's right edge and the menu's right edge.
constexpr int kRightMargin = 16;

} // namespace

// The label is placed so that the final image ends kRightMargin pixels from the menu's right edge.
// For example, a menu 800 wide and an image 120 wide give x = 800 - 120 - 16 = 664 at
// kMenuButtonTop. The label is then hidden straight away.
TMenuBackup::TMenuBackup(QObject* owner, QWidget* menu, TBackupImageProvider pictures, std::string dataFolder)
    : QObject(owner), m_pictures(std::move(pictures)), m_dataFolder(std::move(dataFolder))
{
    auto* picture = new QLabel(menu);
    picture->setObjectName("mpbackupimg");
    const int width = m_pictures.Image(TBackupImageProvider::FinalImage()).width();
    picture->move(menu->width() - width - kRightMargin, kMenuButtonTop);
    picture->show();
    m_picture = picture;
    HideBackupPicture();
}

TMenuBackup::~TMenuBackup()
{
    if (!m_thread)
        return;
    // The owner is being destroyed: no events are processed any more, only the worker's
    // hand-overs are served until it has ended.
    m_thread->TerminateInto();
    // The worker is resumed so it can reach its end. The loop serves its synchronised calls,
    // because the event loop no longer runs them.
    m_thread->Resume();
    while (!m_thread->Finished()) {
        ImplicitCheckSynchronize("");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    delete m_thread;
}

void TMenuBackup::Start()
{
    // Any earlier worker is stopped first, so at most one runs at a time.
    Stop();
    m_running = true;
    m_thread = new TMenuBackupThread(*this, m_dataFolder);
    m_thread->Resume();
}

void TMenuBackup::Stop()
{
    VCLSyncTerminate(m_thread);
    m_running = false;
}

void TMenuBackup::ShowBackupPicture(TBackupPicture picture)
{
    if (m_picture)
        m_pictures.SetImage(picture, m_picture);
}

void TMenuBackup::ShowFadeFrame(int frame)
{
    if (m_picture)
        m_pictures.SetFadeImage(frame, m_picture);
}

void TMenuBackup::HideBackupPicture()
{
    // Setting the width to zero hides the picture but keeps the label's position and height.
    if (m_picture)
        m_picture->resize(0, m_picture->height());
}

} // namespace zentova
