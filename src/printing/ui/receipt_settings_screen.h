// The "Receipt Generation Master File" screen: the two header lines, "Round To", "Always Round
// Down", the gratuity prompts, the receipt font, the number of tables, the payment types and a
// live preview of a paid bill. Settings other than the header lines are saved as they change;
// leaving keeps the header and writes the payment types, or ("Don't Save") puts back the values
// of entry and reads the payment types back.
#pragma once

#include "common/screen.h"
#include "printing/receipt_preview.h"
#include "sales/payment_types.h"
#include "store/settings_screens.h"
#include "store/ui/edit_panel.h"

#include <QTimer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace zentova {

class TClickArea;
class TPaymentTypesPanel;
class TTables;
class TUsers;
class tsmen;

inline constexpr const char* kReceiptSettingsTitle = "Receipt Generation Master File";
inline constexpr const char* kReceiptSettingsHeading = "Receipt Gen. Master File";
// How often the preview is drawn again while the screen shows.
inline constexpr int kReceiptPreviewMs = 1000;

struct TReceiptSettingsParts {
    TSettings* settings = nullptr;
    TPaymentTypes* paymentTypes = nullptr;
    // The first table's order, the first item of the menu and the first user make the preview.
    const TTables* tables = nullptr;
    const tsmen* sales = nullptr;
    const TUsers* users = nullptr;
    TReceiptRendererCache* renderers = nullptr;
};

class TReceiptSettingsPanel : public TEditPanel {
public:
    TReceiptSettingsPanel(TReceiptSettingsParts parts, QWidget* parent = nullptr);

    void Enter();
    void Leave(TLeaveChoice choice);
    // What the link to the VAT screen does.
    void SetLinkHandler(std::function<void(TScreenCode target)> handler) { m_onLink = std::move(handler); }

    void ChangeFontClicked();
    void ChangeTablesClicked();
    void PaymentTypesClicked();
    void ChangeCurrencyClicked();
    // Draws the preview from the settings and the header lines as they stand.
    void RedrawPreview();

    TPaymentTypesPanel* PaymentTypesPanel() const { return m_paymentTypesPanel; }
    const QTimer& PreviewTimer() const { return m_previewTimer; }
    THeaderLines HeaderLines() const;

private:
    TClickArea* AddLink(const char* name, const char* caption, int top, std::function<void()> onClick);
    void ShowValues();
    void MarkChanged();

    TReceiptSettingsParts m_parts;
    QLineEdit* m_line1;
    QLineEdit* m_line2;
    QComboBox* m_rounding;
    QCheckBox* m_roundDown;
    QCheckBox* m_gratuityNow;
    QCheckBox* m_gratuityLater;
    QLabel* m_preview;
    TPaymentTypesPanel* m_paymentTypesPanel;
    TClickArea* m_currencyLink = nullptr;
    QTimer m_previewTimer;
    std::function<void(TScreenCode)> m_onLink;
    TReceiptScreenEntry m_entry;
};

class TReceiptSettingsScreen : public TScreen {
public:
    TReceiptSettingsScreen(TScreenNavigator& flow, TReceiptSettingsParts parts, QWidget* owner);

    TReceiptSettingsPanel* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TScreenNavigator& m_flow;
    TReceiptSettingsPanel* m_panel;
};

} // namespace zentova
