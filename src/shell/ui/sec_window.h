// The secondary window: a panel of a back-office screen shown in a separate, centred window
// over the disabled frame window. Closing it clicks the panel's cancel area.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

namespace zentova {

class TSecWindow : public QWidget {
public:
    // Takes the panel that holds `cancelArea` into the window.
    TSecWindow(const std::string& title, QWidget* cancelArea);
    ~TSecWindow() override;

    QWidget* Panel() const { return m_panel; }
    // Puts the panel back where it came from.
    void ReleasePanel();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_cancelArea;
    QPoint m_panelPosition;
};

} // namespace zentova
