// The payment types window.
#include "sales/ui/payment_types_window.h"

#include "common/field_list.h"
#include "common/ui/alert_window.h"
#include "common/ui/field_dialog.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"
#include "store/ui/edit_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <utility>

namespace zentova {

TPaymentTypesPanel::TPaymentTypesPanel(TPaymentTypes& types, QWidget* parent) : QWidget(parent), m_types(types)
{
    // The layout is fixed at 420 by 300 pixels, and the panel stays hidden until the shell window
    // opened by Open shows it.
    setObjectName("ptypanel");
    resize(420, 300);
    hide();

    auto* caption = new QLabel("Select a payment type using the list below:", this);
    caption->setObjectName("ptylistlab");
    caption->setGeometry(20, 16, 380, 22);
    m_list = new QListWidget(this);
    m_list->setObjectName("ptylistbox");
    m_list->setAccessibleName("Payment Types");
    m_list->setGeometry(20, 44, 220, 236);
    caption->setBuddy(m_list);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Redraw's clear, addItem and setCurrentRow all fire currentRowChanged. Without this guard
        // they would overwrite the selection in m_types while the list is being rebuilt.
        if (m_redrawing)
            return;
        m_types.Select(row);
        ShowSelection();
    });

    auto* add = AddButton(this, "ptynewbtn", "New Payment Type", {256, 44, 144, 32});
    m_delete = AddButton(this, "ptydelbtn", "Delete", {256, 84, 144, 32});
    m_opensDrawer = new QCheckBox("Opens Drawer", this);
    m_opensDrawer->setObjectName("ptydrawerbox");
    m_opensDrawer->setGeometry(256, 124, 144, 32);
    connect(m_opensDrawer, &QCheckBox::toggled, this, [this](bool opens) {
        // The box writes back only on a user toggle with a type selected. ShowSelection sets the
        // check under the guard, so showing a type never changes its drawer setting.
        if (!m_redrawing && m_types.Selected() != TPaymentTypes::kNoSelection)
            m_types.SetOpensDrawer(m_types.SelectedName(), opens);
    });
    auto* change = AddButton(this, "ptychangebtn", "Change", {256, 208, 144, 32});
    m_dontChange = AddButton(this, "ptydontchangebtn", "Don't Change", {256, 248, 144, 32});
    connect(add, &QPushButton::clicked, this, [this] { NewClicked(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteClicked(); });
    connect(change, &QPushButton::clicked, this, [this] { ChangeClicked(); });
    connect(m_dontChange, &QPushButton::clicked, this, [this] { DontChangeClicked(); });
}

void TPaymentTypesPanel::Open(std::function<void()> onChange)
{
    // Each opening starts with no type selected. The callback is kept for ChangeClicked.
    m_onChange = std::move(onChange);
    m_types.ClearSelection();
    Redraw();
    m_open = true;
    ShellWindows().CreateSecWindow(kPaymentTypesTitle, m_dontChange);
}

void TPaymentTypesPanel::Redraw()
{
    m_redrawing = true;
    m_list->clear();
    for (const std::string& name : m_types.Names())
        m_list->addItem(ToQString(name));
    m_list->setCurrentRow(m_types.Selected());
    // The guard is lowered before ShowSelection, which sets and restores it for itself.
    m_redrawing = false;
    ShowSelection();
}

void TPaymentTypesPanel::ShowSelection()
{
    const bool selected = m_types.Selected() != TPaymentTypes::kNoSelection;
    m_delete->setEnabled(selected);
    m_opensDrawer->setEnabled(selected);
    // std::exchange saves whatever the flag was and puts it back afterwards, so this works whether
    // or not the caller is already guarded.
    const bool redrawing = std::exchange(m_redrawing, true);
    m_opensDrawer->setChecked(selected && m_types.OpensDrawer(m_types.SelectedName()));
    m_redrawing = redrawing;
}

void TPaymentTypesPanel::NewClicked()
{
    // A refusal is shown with its own text and title, and no form opens.
    if (const auto refusal = m_types.CheckAdd()) {
        alertuser(refusal->text, refusal->title);
        return;
    }
    TFieldList fields{PlainField("Name"), {"Add", {}}, {"Don't Add", {}}};
    // The check returns 0 after alerting on a name that CheckName refuses, and -1 when the name
    // passes.
    const auto check = [](const TFieldList& values) {
        if (const auto text = TPaymentTypes::CheckName(values[0].text)) {
            alertuser(*text, "Form Error");
            return 0;
        }
        return -1;
    };
    // When tinputform returns false, nothing is added and the list stays as it was.
    if (!tinputform("Add Payment Type", check, fields))
        return;
    m_types.Add(fields[0].text);
    Redraw();
}

void TPaymentTypesPanel::DeleteClicked()
{
    if (const auto refusal = m_types.CheckDelete()) {
        alertuser(refusal->text, refusal->title);
        return;
    }
    // After the delete, Redraw shows the selection as m_types now holds it; with no type selected,
    // Delete and Opens Drawer are disabled.
    m_types.DeleteSelected();
    Redraw();
}

void TPaymentTypesPanel::ChangeClicked()
{
    // The edits are already in m_types, so Change only closes the window and tells the caller.
    Close();
    if (m_onChange)
        m_onChange();
}

void TPaymentTypesPanel::DontChangeClicked()
{
    Close();
    // Reloading from the file throws away every add, delete and drawer change made since Open.
    m_types.LoadPaymentTypes();
    Redraw();
    // The file read back may hold more than the list can; the staff hear again which are left out.
    if (const auto& leftOut = m_types.LeftOut(); !leftOut.empty())
        alertuser(LeftOutPaymentTypesNotice(m_types.Count() + leftOut.size(), leftOut, m_types.LeftOutCopy()), kPaymentTypesTitle);
}

void TPaymentTypesPanel::Close()
{
    // m_open makes FreeSecWindow run at most once for each CreateSecWindow, whichever button
    // closes the window.
    if (!m_open)
        return;
    m_open = false;
    ShellWindows().FreeSecWindow();
}

} // namespace zentova
