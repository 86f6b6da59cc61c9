// The typed-change state of an edit box: tells a user's edit apart from text the program puts
// in, so that a box's leave handler saves only what the user changed. Widget adapter: common/ui.
#pragma once

namespace zentova {

enum class TTypedChangeState { Idle, Typing, Changed };

class TTypedChange {
public:
    TTypedChangeState State() const { return m_state; }

    // The box got the focus: whatever happened before no longer counts.
    void FocusGained() { m_state = TTypedChangeState::Idle; }
    // A key was pressed in the box.
    void KeyPressed()
    {
        if (m_state == TTypedChangeState::Idle)
            m_state = TTypedChangeState::Typing;
    }
    // The box's text changed; only a change that follows a key press counts.
    void TextChanged()
    {
        if (m_state == TTypedChangeState::Typing)
            m_state = TTypedChangeState::Changed;
    }
    // The program applies a value as if the user had typed it.
    void MarkChanged() { m_state = TTypedChangeState::Changed; }
    // The box lost the focus: true when its leave handler is to act.
    bool FocusLost() const { return m_state == TTypedChangeState::Changed; }

private:
    TTypedChangeState m_state = TTypedChangeState::Idle;
};

} // namespace zentova
