// The typed-change protocol on a real edit box: its leave handler acts only on what the user
// typed, or on a value the program applies through SetBoxVal.
#pragma once

#include "common/typed_change.h"

#include <QObject>
#include <functional>
#include <string>

class QLineEdit;
class QPlainTextEdit;

namespace zentova {

class TTypedChangeBox : public QObject {
    Q_OBJECT

public:
    // Watches the box (and is owned by it). `onLeave` is the box's leave handler: it runs when
    // the box loses the focus in the changed state.
    static TTypedChangeBox* Attach(QLineEdit* box, std::function<void()> onLeave);
    static TTypedChangeBox* Attach(QPlainTextEdit* box, std::function<void()> onLeave);
    // The protocol attached to a box, if any.
    static TTypedChangeBox* Of(QObject* box);

    TTypedChangeState State() const { return m_change.State(); }
    // Puts the text in, marks the box changed and runs its leave handler.
    void SetValue(const std::string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTypedChangeBox(QObject* box, std::function<void(const std::string&)> setText, std::function<void()> onLeave);
    void Leave();

    TTypedChange m_change;
    std::function<void(const std::string&)> m_setText;
    std::function<void()> m_onLeave;
};

// Applies a value to a box as if the user had typed it (the box must have the protocol).
void SetBoxVal(QObject* box, const std::string& text);

} // namespace zentova
