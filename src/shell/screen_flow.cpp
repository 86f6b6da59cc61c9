// The screen flow's state machine.
#include "shell/screen_flow.h"

#include <QtGlobal>

namespace zentova {

namespace {

constexpr const char* kBackupRunning = "Please wait for the current backup to finish.";

} // namespace

// Ten codes are listed, Void and Config among them; any other code, VAT included, passes the
// open-tables guard without asking.
bool NeedsTablesClosed(TScreenCode target)
{
    switch (target) {
    case TScreenCode::Config:
    case TScreenCode::MEdit:
    case TScreenCode::User:
    case TScreenCode::F:
    case TScreenCode::Void:
    case TScreenCode::Print:
    case TScreenCode::RGen:
    case TScreenCode::Sup:
    case TScreenCode::SDT:
    case TScreenCode::Sec:
        return true;
    default:
        return false;
    }
}

TScreenFlow::TScreenFlow(TScreenFlowHooks hooks) : m_hooks(std::move(hooks)) {}

TScreenFlow::~TScreenFlow() = default;

void TScreenFlow::Register(std::unique_ptr<TScreen> screen)
{
    // std::array::at throws std::out_of_range for an index outside the array, so a screen with an
    // unknown code is not stored silently.
    const int index = ScreenIndex(screen->Code());
    m_screens.at(static_cast<std::size_t>(index)) = std::move(screen);
}

TScreen* TScreenFlow::Screen(TScreenCode code) const
{
    const auto index = static_cast<std::size_t>(ScreenIndex(code));
    // Unlike Register, an index outside the array gives null; a negative index cast to std::size_t
    // becomes huge and fails the test too.
    return index < m_screens.size() ? m_screens[index].get() : nullptr;
}

bool TScreenFlow::PassGuards(TScreenCode target)
{
    // A locked change is refused without any message. An unset BackupRunning hook counts as no
    // backup, and an unset ConfirmOrderClose as no table open.
    if (m_changeLock)
        return false;
    if (m_hooks.BackupRunning && m_hooks.BackupRunning()) {
        if (m_hooks.Alert)
            m_hooks.Alert(kBackupRunning, "User Information");
        return false;
    }
    return !NeedsTablesClosed(target) || !m_hooks.ConfirmOrderClose || m_hooks.ConfirmOrderClose();
}

bool TScreenFlow::ChangeScreen(TScreenCode target)
{
    TScreen* next = Screen(target);
    if (!next) {
        qWarning("zentova: screen %s is not available", ScreenName(target));
        return false;
    }
    if (!PassGuards(target))
        return false;
    // The current screen may veto; nothing has changed yet, so a refusal leaves current, previous,
    // back and the mark as they were.
    if (TScreen* current = Screen(m_current); current && !current->Leave(target))
        return false;
    if (m_hooks.Defocus)
        m_hooks.Defocus();
    // The mark was for the leave step just run.
    m_mark = TEditMark::None;
    // The previous code is set before Enter so that Enter receives the screen just left.
    m_previous = m_current;
    m_current = target;
    next->Enter(m_previous);
    if (m_hooks.Log)
        m_hooks.Log(std::string("ChangeScreen(") + ScreenName(m_current) + ")");
    return true;
}

void TScreenFlow::SetBack(TScreenCode code)
{
    // DefParam stands for the screen showing now.
    m_back = code == TScreenCode::DefParam ? m_current : code;
}

bool TScreenFlow::GoBack()
{
    return ChangeScreen(m_back);
}

bool TScreenFlow::MarkAndGoBack(TEditMark mark)
{
    // The mark is set before the change, so the current screen's Leave step sees it; ChangeScreen
    // clears it before Enter runs.
    m_mark = mark;
    if (GoBack())
        return true;
    // A refused change must not leave a mark for a later "Done" to act on.
    m_mark = TEditMark::None;
    return false;
}

void TScreenFlow::SetChanged(TScreenCode screen, bool changed)
{
    m_changed.at(static_cast<std::size_t>(ScreenIndex(screen))) = changed;
}

bool TScreenFlow::Changed(TScreenCode screen) const
{
    return m_changed.at(static_cast<std::size_t>(ScreenIndex(screen)));
}

bool TScreenFlow::PromptSave(const std::string& title)
{
    // Without an Ask hook the answer is "don't save".
    return m_hooks.Ask && m_hooks.Ask("Save " + title + "?", "Save", "Don't Save");
}

bool TScreenFlow::KeyDown(int key, std::uint32_t nativeKey)
{
    TScreen* current = Screen(m_current);
    // With no registered current screen the key counts as unused.
    return current && current->KeyDown(key, nativeKey);
}

} // namespace zentova
