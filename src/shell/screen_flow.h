// The screen flow: one state machine over the screen codes. ChangeScreen runs the guards in
// order (change lock, running backup, open tables before a set-up screen), the leave step of the
// current screen, then the enter step of the target, and logs the change. What each screen does
// on leaving and entering is its TScreen, registered once; a screen that is not registered
// cannot be changed to. No widgets: what the flow needs from the windows and the other
// subsystems comes in through TScreenFlowHooks.
#pragma once

#include "common/screen.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace zentova {

struct TScreenFlowHooks {
    // A backup is running; the default: never.
    std::function<bool()> BackupRunning;
    // Before a screen that needs every table closed: true when the change may go on (no table
    // open, or the user chose to close them all and they were). The default: none open.
    std::function<bool()> ConfirmOrderClose;
    // The alert window.
    std::function<void(const std::string& text, const std::string& title)> Alert;
    // A question without fields: true for the confirm button.
    std::function<bool(const std::string& title, const std::string& confirm, const std::string& cancel)> Ask;
    // Takes the focus from the active control so that its leave handler runs.
    std::function<void()> Defocus;
    // The user activity log.
    std::function<void(const std::string& entry)> Log;
};

class TScreenFlow : public TScreenNavigator {
public:
    explicit TScreenFlow(TScreenFlowHooks hooks);
    ~TScreenFlow() override;

    // Adds a screen; one registered before under the same code is replaced.
    void Register(std::unique_ptr<TScreen> screen);
    TScreen* Screen(TScreenCode code) const;
    TScreenFlowHooks& Hooks() { return m_hooks; }

    bool ChangeScreen(TScreenCode target) override;
    void SetBack(TScreenCode code) override;
    bool GoBack() override;
    TScreenCode CurrentScreen() const override { return m_current; }
    TScreenCode PreviousScreen() const override { return m_previous; }
    TScreenCode BackScreen() const override { return m_back; }

    bool MarkAndGoBack(TEditMark mark) override;
    TEditMark Mark() const override { return m_mark; }
    void ClearMarks() override { m_mark = TEditMark::None; }
    void SetChanged(TScreenCode screen, bool changed) override;
    bool Changed(TScreenCode screen) const override;
    bool PromptSave(const std::string& title) override;

    // While set, every change is refused.
    void SetChangeLock(bool locked) { m_changeLock = locked; }
    bool ChangeLocked() const { return m_changeLock; }
    // The code as dialogs see it: a field dialog shows IForm while it is open, then puts the
    // code back. Nothing is left or entered.
    void SetCurrentCode(TScreenCode code) { m_current = code; }
    // The key goes to the current screen; true when it used it.
    bool KeyDown(int key, std::uint32_t nativeKey);

private:
    bool PassGuards(TScreenCode target);

    TScreenFlowHooks m_hooks;
    std::array<std::unique_ptr<TScreen>, kScreenCodeCount> m_screens;
    std::array<bool, kScreenCodeCount> m_changed{};
    TScreenCode m_current = TScreenCode::Void;
    TScreenCode m_previous = TScreenCode::Void;
    TScreenCode m_back = TScreenCode::Void;
    TEditMark m_mark = TEditMark::None;
    bool m_changeLock = false;
};

// The screens that need every table closed before they open.
bool NeedsTablesClosed(TScreenCode target);

} // namespace zentova
