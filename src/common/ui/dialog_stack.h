// The stack of dialog and secondary windows: the window on top is the active one, which gets
// the focus back after an alert and answers help and close requests.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace zentova {

class TDialogStack {
public:
    void Push(QWidget* window);
    // Removes the window (normally the top one).
    void Pop(QWidget* window);
    // The top window still alive, or none.
    QWidget* Active() const;
    bool IsEmpty() const { return Active() == nullptr; }

private:
    std::vector<QPointer<QWidget>> m_windows;
};

// The program's one stack (main thread only).
TDialogStack& DialogWindows();

} // namespace zentova
