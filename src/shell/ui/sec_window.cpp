// The secondary window.
#include "shell/ui/sec_window.h"

#include "common/ui/click_area.h"
#include "common/ui/widget_text.h"

#include <QCloseEvent>

namespace zentova {

TSecWindow::TSecWindow(const std::string& title, QWidget* cancelArea)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_panel(cancelArea->parentWidget()),
      m_cancelArea(cancelArea)
{
    setObjectName("secwindow");
    setWindowTitle(ToQString(title));
    // A cancel area without a parent leaves the window empty; m_owner stays null and ReleasePanel
    // does nothing.
    if (!m_panel)
        return;
    // The owner and position are saved before reparenting so that ReleasePanel can put the panel
    // back exactly.
    m_owner = m_panel->parentWidget();
    m_panelPosition = m_panel->pos();
    m_panel->setParent(this);
    m_panel->move(0, 0);
    m_panel->show();
    setFixedSize(m_panel->size());
}

TSecWindow::~TSecWindow() { ReleasePanel(); }

void TSecWindow::ReleasePanel()
{
    // Acts only while the panel is still this window's child, so a second call, such as the one
    // from the destructor after FreeSecWindow, does nothing.
    if (!m_panel || m_panel->parentWidget() != this)
        return;
    m_panel->hide();
    m_panel->setParent(m_owner);
    m_panel->move(m_panelPosition);
}

void TSecWindow::closeEvent(QCloseEvent* event)
{
    // The screen decides: closing is the same as its cancel area.
    event->ignore();
    ClickControl(m_cancelArea);
}

} // namespace zentova
