// The frame window (Tpvsfrm): the decorated window that shows the back-office panels, the main
// menu first among them.
#pragma once

#include <QWidget>

#include <functional>

namespace zentova {

class Tpvsfrm : public QWidget {
public:
    explicit Tpvsfrm(QWidget* parent = nullptr);

    // Shows `panel` in the frame with `title` as the caption; the frame takes the panel's size.
    void Interchange(QWidget* panel, const QString& title);
    QWidget* CurrentPanel() const { return m_panel; }
    // What a close request does (the orderly exit).
    void SetCloseRequest(std::function<void()> request) { m_closeRequest = std::move(request); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_panel = nullptr;
    std::function<void()> m_closeRequest;
};

} // namespace zentova
