// The suppliers screen.
#include "stock/ui/supplier_screens.h"

#include "common/field_list.h"
#include "common/ui/alert_window.h"
#include "common/ui/click_area.h"
#include "common/ui/field_dialog.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"
#include "stock/purchase_lookups.h"
#include "stock/suppliers.h"
#include "store/ui/manager_access.h"

#include <QListWidget>
#include <QPushButton>

namespace zentova {

// The panel keeps its own copy of the parts; the flow, stock and supplier pointers inside it still
// point at the shared objects.
TSuppliersPanel::TSuppliersPanel(TSupplierParts parts, QWidget* parent) : TEditPanel(parent), m_parts(std::move(parts))
{
    setObjectName("suppanel");
    resize(560, 340);

    AddLabel(this, "suplistlab", "Select a supplier using the list below:", {20, 16, 260, 22});
    m_list = new QListWidget(this);
    m_list->setObjectName("suplistbox");
    m_list->setAccessibleName("Suppliers");
    m_list->setGeometry(20, 44, 250, 270);
    // Row changes caused by Redraw are ignored through m_redrawing, because clear() and
    // setCurrentRow would otherwise overwrite m_chosen midway; Redraw calls Choose once at its end
    // instead. Row -1, meaning no current row, becomes no choice.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_redrawing)
            Choose(row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row)));
    });

    AddLabel(this, "supaddlab", "Add a supplier:", {290, 16, 250, 22});
    auto* add = AddButton(this, "supaddbtn", "Add", {290, 44, 250, 32});
    m_change = AddButton(this, "supchangebtn", "Change Details", {290, 100, 250, 32});
    m_contact = AddButton(this, "supcontactbtn", "Contact", {290, 140, 250, 32});
    m_delete = AddButton(this, "supdelbtn", "Delete", {290, 180, 250, 32});
    connect(add, &QPushButton::clicked, this, [this] { AddClicked(); });
    connect(m_change, &QPushButton::clicked, this, [this] { ChangeDetailsClicked(); });
    connect(m_contact, &QPushButton::clicked, this, [this] { ContactClicked(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteClicked(); });

    // The link is kept as a member so Enter can enable it only when the program has the purchase
    // orders screen.
    m_ordersLink = AddLink(this, "supomnxpt", "Load Purchase Orders Module", {290, 236, 250, 22});
    connect(m_ordersLink, &TClickArea::clicked, this, [this] {
        ShellWindows().Defocus();
        m_parts.flow->ChangeScreen(TScreenCode::Omn);
    });
    AddSaveAreas("sup", {290, 290});
    Redraw();
}

void TSuppliersPanel::Enter()
{
    SetChanged(false);
    BeginSupplierEdit(*m_parts.supermen);
    // The link is enabled only when hasScreen was supplied and it reports the Omn screen.
    m_ordersLink->setEnabled(m_parts.hasScreen && m_parts.hasScreen(TScreenCode::Omn));
    m_chosen.reset();
    Redraw();
}

void TSuppliersPanel::Leave(bool restore)
{
    EndSupplierEdit(*m_parts.supermen, restore);
    SetChanged(false);
    m_chosen.reset();
    Redraw();
}

// The list is rebuilt from CreateSUList, and the chosen row is selected again, or none when
// nothing is chosen. Choose then reapplies the button states for that choice.
void TSuppliersPanel::Redraw()
{
    m_redrawing = true;
    m_list->clear();
    for (const std::string& name : CreateSUList(*m_parts.supermen))
        m_list->addItem(ToQString(name));
    m_list->setCurrentRow(m_chosen ? static_cast<int>(*m_chosen) : -1);
    m_redrawing = false;
    Choose(m_chosen);
}

// Change Details, Contact and Delete are enabled only while a supplier is chosen.
void TSuppliersPanel::Choose(std::optional<std::size_t> index)
{
    m_chosen = index;
    for (QPushButton* command : {m_change, m_contact, m_delete})
        command->setEnabled(m_chosen.has_value());
}

// The screen is marked changed and redrawn before the supplier file is saved, so the list already
// shows the new state.
void TSuppliersPanel::SaveChange()
{
    SetChanged(true);
    Redraw();
    SaveSupermen(*m_parts.supermen);
}

void TSuppliersPanel::AddClicked()
{
    // SUPCheck judges the typed name before the form accepts it.
    TFieldList fields{PlainField("Name"), {"Create", {}}, {"Don't Create", {}}};
    const auto check = [this](const TFieldList& values) {
        return ShowFormCheck(SUPCheck(*m_parts.supermen, values[0].text));
    };
    if (!tinputform("New Supplier", check, fields))
        return;
    // The name is cut to kMaxString1. AddSupplier's result becomes the choice, so the Redraw in
    // SaveChange selects the new supplier.
    m_chosen = AddSupplier(*m_parts.supermen, fields[0].text.substr(0, kMaxString1));
    SaveChange();
}

void TSuppliersPanel::ChangeDetailsClicked()
{
    if (!m_chosen)
        return;
    // The name stays: inventory items and orders refer to the supplier by it.
    if (AlterStoreRec(m_parts.supermen->suppliers[*m_chosen], {}, false))
        SaveChange();
}

void TSuppliersPanel::ContactClicked()
{
    if (m_chosen)
        ContactSupplier(m_parts, m_parts.supermen->suppliers[*m_chosen].name);
}

void TSuppliersPanel::DeleteClicked()
{
    if (!m_chosen)
        return;
    // `name` refers into the supplier list, so it is used only before DeleteSupplier changes that
    // list.
    const std::string& name = m_parts.supermen->suppliers[*m_chosen].name;
    // The pending orders are only read when no inventory item refuses first.
    const bool usedByItem = ItemOfSupplier(*m_parts.stock, name).has_value();
    const auto pending = usedByItem ? std::nullopt : PendingOrderForSupplier(name);
    // Any refusal is shown and nothing is deleted; `pending` is empty whenever an inventory item
    // already uses the supplier.
    if (const auto refusal = SupplierDeleteRefusal(*m_parts.stock, *m_parts.supermen, *m_chosen, pending)) {
        alertuser(refusal->text, refusal->title);
        return;
    }
    // DeleteSupplier's result becomes the new choice, which Redraw then selects.
    m_chosen = DeleteSupplier(*m_parts.supermen, *m_chosen);
    SaveChange();
}

// As on the purchase orders screen, m_flow is bound before `parts` is moved into the panel, and
// the panel stays hidden until Enter.
TSuppliersScreen::TSuppliersScreen(TSupplierParts parts, QWidget* owner)
    : TScreen(TScreenCode::Sup), m_flow(*parts.flow), m_panel(new TSuppliersPanel(std::move(parts), owner))
{
    m_panel->hide();
    ConnectEditPanel(m_flow, Code(), *m_panel);
}

bool TSuppliersScreen::Leave(TScreenCode target)
{
    // Moves to the purchase orders screen and to Void are the exempt targets passed to
    // DiscardEdits, and leaving is never refused.
    const bool restore = m_flow.DiscardEdits(target, {TScreenCode::Omn, TScreenCode::Void}, m_flow.Changed(Code()),
                                             kSuppliersTitle);
    m_panel->Leave(restore);
    m_panel->hide();
    return true;
}

void TSuppliersScreen::Enter(TScreenCode)
{
    m_panel->Enter();
    ShellWindows().Interchange(m_panel, kSuppliersTitle);
}

} // namespace zentova
