// The "Printers Master File" screen: the printers list, changing a role's printer and options,
// on the network server adding and deleting network receipt printers, and the ESC/POS printers
// with their live status (saved at once, in a file of their own). The settings are
// snapshot on entry; "Don't Save" puts the snapshot back.
#pragma once

#include "common/screen.h"
#include "printing/escpos_printers.h"
#include "store/ui/edit_panel.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace zentova {

class TPrinters;
class TSettings;

inline constexpr const char* kPrintersScreenTitle = "Printers Master File";

class TPrintersPanel : public TEditPanel {
public:
    explicit TPrintersPanel(TPrinters& printers, QWidget* parent = nullptr);

    // Shows the printers list with nothing selected and nothing changed, and starts asking the
    // selected ESC/POS printer's status; StopStatus stops that when the screen is left.
    void Enter();
    void StopStatus();
    // Redraws the list, selecting the entry (none when beyond the list).
    void ShowList(int selected);

    void ChangeClicked();
    void NewReceiptPrinterClicked();
    void DeleteReceiptPrinterClicked();

    // The ESC/POS printers.
    void ShowEscPosList(int selected);
    void NewEscPosClicked();
    void ChangeEscPosClicked();
    void DeleteEscPosClicked();
    // Shows the selected ESC/POS printer's last status and asks it again; every second from
    // Enter to StopStatus.
    void PollStatus();

private:
    void UpdateButtons();
    // The form, filled from `current`; true when saved.
    bool EditEscPos(const TEscPosPrinter& current);
    const TEscPosPrinter* SelectedEscPos() const;

    TPrinters& m_printers;
    QListWidget* m_list;
    QPushButton* m_change;
    QPushButton* m_newPrinter;
    QPushButton* m_deletePrinter;
    QListWidget* m_escPosList;
    QLabel* m_escPosStatus;
    QPushButton* m_escPosChange;
    QPushButton* m_escPosDelete;
    QTimer* m_statusTimer;
};

class TPrintersScreen : public TScreen {
public:
    TPrintersScreen(TScreenNavigator& flow, TPrinters& printers, TSettings& settings, QWidget* owner);

    TPrintersPanel* Panel() const { return m_panel; }
    // Saves the settings, or puts back those of entry ("Don't Save", or declining to save on the
    // way out of the program after a network receipt printer was added or changed).
    bool Leave(TScreenCode target) override;
    // Snapshots the settings and shows the list.
    void Enter(TScreenCode previous) override;

private:
    TScreenNavigator& m_flow;
    TPrinters& m_printers;
    TSettings& m_settings;
    TPrintersPanel* m_panel;
};

} // namespace zentova
