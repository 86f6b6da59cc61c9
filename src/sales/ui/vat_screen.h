// The "VAT + Sales Tax Master File" screen: "Store Registered For VAT" with the rate and the
// "prices include VAT" flag it enables, and the VAT display name. Every change is saved at once;
// "Don't Save" puts back the values of entry. New transactions take the new rules, stored ones
// keep theirs.
#pragma once

#include "common/screen.h"
#include "store/settings_screens.h"
#include "store/ui/edit_panel.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace zentova {

inline constexpr const char* kVatScreenTitle = "VAT + Sales Tax Master File";
inline constexpr const char* kVatTaskHeading = "VAT + S. Tax Master File";

class TVatPanel : public TEditPanel {
public:
    TVatPanel(TSettings& settings, QWidget* parent = nullptr);

    // Entering remembers the four values and shows them.
    void Enter();
    // Leaving: restoring puts the four values back (and saves).
    void Leave(TLeaveChoice choice);
    // What the links to the receipt and order generation screens do.
    void SetLinkHandler(std::function<void(TScreenCode target)> handler) { m_onLink = std::move(handler); }

private:
    void RateLeft();
    void NameLeft();
    void ShowValues();
    // The rate, its caption and the prices flag mean something only for a registered store.
    void EnableDependants();

    TSettings& m_settings;
    QCheckBox* m_registered;
    QCheckBox* m_pricesInclude;
    QLabel* m_rateCaption;
    QLineEdit* m_rate;
    QLineEdit* m_name;
    std::function<void(TScreenCode)> m_onLink;
    TVatScreenEntry m_entry;
};

class TVatScreen : public TScreen {
public:
    TVatScreen(TScreenNavigator& flow, TSettings& settings, QWidget* owner);

    TVatPanel* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TScreenNavigator& m_flow;
    TVatPanel* m_panel;
};

} // namespace zentova
