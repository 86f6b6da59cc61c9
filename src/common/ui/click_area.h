// A clickable area: a transparent label that acts like a button, with a hand cursor and the
// accessible name of the caption it stands for.
#pragma once

#include <QLabel>

namespace zentova {

class TClickArea : public QLabel {
    Q_OBJECT
public:
    TClickArea(const QString& objectName, const QString& accessibleName, QWidget* parent);
    // What a click does, for code that repeats another area's click.
    void Click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Presses a control as a click would: a button is clicked, a clickable area emits its click.
// False when the control is neither, or disabled.
bool ClickControl(QWidget* control);

} // namespace zentova
