// The frame window.
#include "shell/ui/frame_window.h"

#include <QCloseEvent>

namespace zentova {

Tpvsfrm::Tpvsfrm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("pvsfrm");
}

void Tpvsfrm::Interchange(QWidget* panel, const QString& title)
{
    if (m_panel && m_panel != panel)
        m_panel->hide();
    m_panel = panel;
    panel->setParent(this);
    panel->move(0, 0);
    panel->show();
    setFixedSize(panel->size());
    setWindowTitle(title);
}

void Tpvsfrm::closeEvent(QCloseEvent* event)
{
    // The window never closes by itself: the orderly exit decides.
    event->ignore();
    if (m_closeRequest)
        m_closeRequest();
}

} // namespace zentova
