// The "Suppliers Master File" screen: the list of suppliers, adding one, changing its details,
// contacting it and deleting it, with the working copy of the supplier file that "Don't Save"
// goes back to.
#pragma once

#include "common/screen.h"
#include "stock/ui/supplier_windows.h"
#include "store/ui/edit_panel.h"

#include <optional>

class QListWidget;
class QPushButton;

namespace zentova {

class TClickArea;

inline constexpr const char* kSuppliersTitle = "Suppliers Master File";

class TSuppliersPanel : public TEditPanel {
public:
    TSuppliersPanel(TSupplierParts parts, QWidget* parent = nullptr);

    // Entering: the supplier file goes to its working copy and is loaded; nothing is chosen.
    void Enter();
    // Leaving: the file is saved; restoring copies the working copy back and loads it.
    void Leave(bool restore);

    void AddClicked();
    void ChangeDetailsClicked();
    void ContactClicked();
    void DeleteClicked();
    std::optional<std::size_t> Chosen() const { return m_chosen; }

private:
    void Redraw();
    void Choose(std::optional<std::size_t> index);
    void SaveChange();

    TSupplierParts m_parts;
    QListWidget* m_list;
    QPushButton* m_change;
    QPushButton* m_contact;
    QPushButton* m_delete;
    TClickArea* m_ordersLink;
    std::optional<std::size_t> m_chosen;
    bool m_redrawing = false;
};

class TSuppliersScreen : public TScreen {
public:
    TSuppliersScreen(TSupplierParts parts, QWidget* owner);

    TSuppliersPanel* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TScreenNavigator& m_flow;
    TSuppliersPanel* m_panel;
};

} // namespace zentova
