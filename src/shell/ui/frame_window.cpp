// The frame window.
#include "shell/ui/frame_window.h"

#include "shell/message_endpoint.h"

#include <QCloseEvent>

namespace zentova {

// Qt::Window makes the frame a top-level window even when it has a parent. The endpoint exists
// before its signal is connected.
Tpvsfrm::Tpvsfrm(QWidget* parent) : QWidget(parent, Qt::Window), m_endpoint(std::make_unique<TMessageEndpoint>())
{
    setObjectName("pvsfrm");
    connect(m_endpoint.get(), &TMessageEndpoint::MessageReceived, this, &Tpvsfrm::OnMessage);
}

Tpvsfrm::~Tpvsfrm()
{
    // Gives the shown panel back to its owner first. Otherwise it would be destroyed with the
    // frame as one of its children.
    ReleasePanel();
}

std::string Tpvsfrm::Handle() const { return m_endpoint->Handle(); }

void Tpvsfrm::OnMessage(const TWindowMessage& message)
{
    // Message names are compared as the decimal text of the constant, and every other message is
    // ignored.
    if (message.Message != std::to_string(kPingMessage))
        return;
    if (m_activate)
        m_activate();
    // The reply goes to the endpoint named in LParam and carries this frame's own handle as the
    // sender.
    PostWindowMessage(message.LParam, {std::to_string(kEndProgramMessage), 0, Handle()});
}

void Tpvsfrm::ReleasePanel()
{
    // m_panel is a QPointer, so a panel destroyed elsewhere reads as null and nothing is released.
    if (!m_panel)
        return;
    m_panel->hide();
    // If the owner is gone, the QPointer is null and the panel becomes a hidden parentless widget.
    m_panel->setParent(m_panelOwner);
    m_panel = nullptr;
    m_panelOwner = nullptr;
}

void Tpvsfrm::Interchange(QWidget* panel, const QString& title)
{
    // Showing the same panel again skips the reparenting and only resizes it, shows it and sets
    // the title.
    if (m_panel != panel) {
        ReleasePanel();
        // The owner is read before setParent, because setParent changes parentWidget().
        m_panelOwner = panel->parentWidget();
        m_panel = panel;
        panel->setParent(this);
    }
    // The old size is kept to decide about the colour after setFixedSize.
    const QSize before = size();
    panel->move(0, 0);
    panel->show();
    setFixedSize(panel->size());
    // For example, a frame of 400 x 300 showing a 600 x 300 panel grows wider and takes the
    // panel's window colour. A smaller panel leaves the colour as it was.
    if (panel->width() > before.width() || panel->height() > before.height()) {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, panel->palette().color(QPalette::Window));
        setPalette(colours);
    }
    setWindowTitle(title);
}

void Tpvsfrm::closeEvent(QCloseEvent* event)
{
    // The window never closes by itself: the orderly exit decides.
    event->ignore();
    // Without a close-request hook, a close request does nothing at all.
    if (m_closeRequest)
        m_closeRequest();
}

} // namespace zentova
