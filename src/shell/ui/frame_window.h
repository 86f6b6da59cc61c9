// The frame window (Tpvsfrm): the decorated window that shows the back-office panels one at a
// time, the main menu first among them. It answers message 1026 on its own endpoint by
// bringing the program to the front and replying 1027.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace zentova {

class TMessageEndpoint;
struct TWindowMessage;

class Tpvsfrm : public QWidget {
public:
    explicit Tpvsfrm(QWidget* parent = nullptr);
    ~Tpvsfrm() override;

    // Shows `panel` with `title` as the caption: the previous panel goes back to the widget it
    // came from, the frame takes the panel's size (and its colour when the frame grows).
    void Interchange(QWidget* panel, const QString& title);
    QWidget* CurrentPanel() const { return m_panel; }
    // Gives the current panel back to its owner and shows none.
    void ReleasePanel();
    // What a close request does (the orderly exit).
    void SetCloseRequest(std::function<void()> request) { m_closeRequest = std::move(request); }
    // What 1026 does before the answer: bring the program to the front.
    void SetActivate(std::function<void()> activate) { m_activate = std::move(activate); }
    // The frame's own endpoint.
    std::string Handle() const;
    void OnMessage(const TWindowMessage& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_panelOwner;
    std::function<void()> m_closeRequest;
    std::function<void()> m_activate;
    std::unique_ptr<TMessageEndpoint> m_endpoint;
};

} // namespace zentova
