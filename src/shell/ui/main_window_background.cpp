// The main window's admin background: the picture behind the frame window on the back-office
// screens and its right-click menu.
#include "shell/ui/main_window.h"

#include "shell/screen_flow.h"
#include "shell/ui/admin_background.h"
#include "shell/ui/shell_host.h"

namespace zentova {

namespace {

bool IsSalesScreen(TScreenCode screen)
{
    switch (screen) {
    case TScreenCode::Login:
    case TScreenCode::Table:
    case TScreenCode::Sales:
    case TScreenCode::CName:
    case TScreenCode::CDisp:
        return true;
    default:
        return false;
    }
}

} // namespace

void Tmfrm::CreateAdminBackground()
{
    TAdminBackgroundParts parts;
    parts.mainWindow = this;
    parts.settings = m_settings.get();
    parts.builtIn = m_screenPictures["adminbk.bmp"];
    parts.backOffice = [this] { return !IsSalesScreen(m_flow->CurrentScreen()); };
    parts.serverScreenShown = [this] { return m_flow->CurrentScreen() == TScreenCode::Serv; };
    parts.frameCaptionButtons = [this](bool shown) { m_host->SetFrameCaptionButtons(shown); };
    m_background = std::make_unique<TAdminBackground>(std::move(parts));
}

} // namespace zentova
