// A screen of the terminal as the screen flow sees it: a leave step that may refuse and an
// enter step, plus what a screen may ask of the flow (TScreenNavigator). The flow itself is the
// shell's; screens of every subsystem implement TScreen and are registered there once.
#pragma once

#include "common/screen_code.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace zentova {

// The "Save" and "Don't Save" areas of an editing screen mark themselves before going back;
// the leave step reads the mark.
enum class TEditMark { None, Save, DontSave };

class TScreenNavigator {
public:
    virtual ~TScreenNavigator() = default;

    // Leaves the current screen and enters the target; false when the change was refused.
    virtual bool ChangeScreen(TScreenCode target) = 0;
    // Where "Done", "Save" and "Don't Save" return to; DefParam stands for the current screen.
    virtual void SetBack(TScreenCode code) = 0;
    virtual bool GoBack() = 0;
    virtual TScreenCode CurrentScreen() const = 0;
    virtual TScreenCode PreviousScreen() const = 0;
    virtual TScreenCode BackScreen() const = 0;

    // Marks the editing screen and goes back.
    virtual bool MarkAndGoBack(TEditMark mark) = 0;
    virtual TEditMark Mark() const = 0;
    virtual void ClearMarks() = 0;
    // Whether an editing screen has unsaved changes.
    virtual void SetChanged(TScreenCode screen, bool changed) = 0;
    virtual bool Changed(TScreenCode screen) const = 0;

    // "Save " + title + "?" with "Save" and "Don't Save"; true for "Save".
    virtual bool PromptSave(const std::string& title) = 0;

    // The leave rule of the editing screens: the edits are thrown away when "Don't Save" was
    // marked, or when the target is one of `askTargets`, there are changes and the user
    // declines to save them.
    bool DiscardEdits(TScreenCode target, std::initializer_list<TScreenCode> askTargets, bool changed,
                      const std::string& title);
};

class TScreen {
public:
    explicit TScreen(TScreenCode code) : m_code(code) {}
    virtual ~TScreen() = default;
    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;

    TScreenCode Code() const { return m_code; }

    // The leave step; false refuses the change and the screen stays as it was.
    virtual bool Leave(TScreenCode /*target*/) { return true; }
    // The enter step, told where the flow came from.
    virtual void Enter(TScreenCode /*previous*/) {}
    // A key pressed in a window of the program while this screen is current (Qt key code and
    // the platform's own key code); true when the screen used it.
    virtual bool KeyDown(int /*key*/, std::uint32_t /*nativeKey*/) { return false; }

private:
    TScreenCode m_code;
};

} // namespace zentova
