// The "Security + Performance Master File" screen: the fade choice, the first manager's password,
// "Shutdown Windows Shell" and "Startup Manager-Password Protection", with the values of entry
// that "Don't Save" puts back.
#pragma once

#include "common/screen.h"
#include "store/settings_screens.h"
#include "store/ui/edit_panel.h"
#include "store/users.h"

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;

namespace zentova {

inline constexpr const char* kSecurityScreenTitle = "Security + Performance Master File";

// The fade speed file is the shell's; the screen reaches it through these.
struct TFadeChoiceAccess {
    // 0 "Automatic", 1 "Very Fast", 2 "Instantaneous".
    std::function<int()> Get;
    std::function<void(int choice)> Set;
    // Writes the fade speed file.
    std::function<void()> Save;
};

class TSecurityPanel : public TEditPanel {
public:
    TSecurityPanel(TUsers& users, TSettings& settings, TFadeChoiceAccess fade, QWidget* parent = nullptr);

    // Entering remembers the four values and shows them.
    void Enter();
    // Leaving: restoring puts the four values back; either way the managers, the fade speed and
    // the settings are saved.
    void Leave(TLeaveChoice choice);

    void ChangeManagerPasswordClicked();

private:
    void ShowValues();

    TUsers& m_users;
    TSettings& m_settings;
    TFadeChoiceAccess m_fade;
    QComboBox* m_fadeChoice;
    QCheckBox* m_shutdownShell;
    QCheckBox* m_protection;
    TSecurityScreenEntry m_entry;
    int m_fadeAtEntry = 0;
    std::uint16_t m_passwordAtEntry = 0;
};

// The screen: entering shows the panel in the frame window; leaving keeps or restores the values
// ("Don't Save", or a declined save question on the way out of the program) and saves.
class TSecurityScreen : public TScreen {
public:
    TSecurityScreen(TScreenNavigator& flow, TUsers& users, TSettings& settings, TFadeChoiceAccess fade,
                    QWidget* owner);

    TSecurityPanel* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TScreenNavigator& m_flow;
    TSecurityPanel* m_panel;
};

} // namespace zentova
