// The "Payment Types" secondary window: the list of payment types with "New Payment Type",
// "Delete", "Opens Drawer", "Change" and "Don't Change". The list and its rules are TPaymentTypes; the file is
// written when the receipt settings are saved.
#pragma once

#include "sales/payment_types.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace zentova {

inline constexpr const char* kPaymentTypesTitle = "Payment Types";

class TPaymentTypesPanel : public QWidget {
public:
    // The panel lives hidden in `parent` and moves into the secondary window while it is open.
    TPaymentTypesPanel(TPaymentTypes& types, QWidget* parent);

    // Opens the window with nothing selected; `onChange` runs when it is closed by "Change".
    void Open(std::function<void()> onChange);
    bool IsOpen() const { return m_open; }

    void NewClicked();
    void DeleteClicked();
    // Marks the receipt settings changed and closes.
    void ChangeClicked();
    // Closes and reads the list back from the file.
    void DontChangeClicked();

private:
    void Redraw();
    // The delete button and the drawer box follow the selection.
    void ShowSelection();
    void Close();

    TPaymentTypes& m_types;
    QListWidget* m_list;
    QPushButton* m_delete;
    QCheckBox* m_opensDrawer;
    QPushButton* m_dontChange;
    std::function<void()> m_onChange;
    bool m_redrawing = false;
    bool m_open = false;
};

} // namespace zentova
