// The printers screen.
#include "printing/ui/printers_screen.h"

#include "common/ui/field_dialog.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"
#include "printing/printer_forms.h"
#include "printing/printers.h"
#include "store/ui/manager_access.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace zentova {

TPrintersPanel::TPrintersPanel(TPrinters& printers, QWidget* parent) : TEditPanel(parent), m_printers(printers)
{
    setObjectName("prnpanel");
    resize(460, 420);

    auto* listCaption = new QLabel("Select a printer using the list below:", this);
    listCaption->setObjectName("prnlistlab");
    listCaption->setGeometry(20, 16, 420, 24);
    m_list = new QListWidget(this);
    m_list->setObjectName("prnlistbox");
    m_list->setAccessibleName("Printers");
    m_list->setGeometry(20, 44, 420, 200);
    listCaption->setBuddy(m_list);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });

    m_change = AddButton(this, "prnchangebtn", "Change", {20, 254, 140, 32});
    connect(m_change, &QPushButton::clicked, this, [this] { ChangeClicked(); });

    auto* newCaption = new QLabel("Create a new receipt printer (Network Server only):", this);
    newCaption->setObjectName("prnnewlab");
    newCaption->setGeometry(20, 298, 420, 24);
    m_newPrinter = AddButton(this, "prnnewbtn", "New Receipt Printer", {20, 326, 200, 32});
    connect(m_newPrinter, &QPushButton::clicked, this, [this] { NewReceiptPrinterClicked(); });
    m_deletePrinter = AddButton(this, "prndelbtn", "Delete Receipt Printer", {240, 326, 200, 32});
    connect(m_deletePrinter, &QPushButton::clicked, this, [this] { DeleteReceiptPrinterClicked(); });

    AddSaveAreas("prn", {20, 376});
}

void TPrintersPanel::Enter()
{
    SetChanged(false);
    ShowList(-1);
}

void TPrintersPanel::ShowList(int selected)
{
    m_list->clear();
    for (const auto& entry : m_printers.PrintersList())
        m_list->addItem(ToQString(entry.Text()));
    m_list->setCurrentRow(selected < m_list->count() ? selected : -1);
    UpdateButtons();
}

void TPrintersPanel::UpdateButtons()
{
    const int selected = m_list->currentRow();
    const bool server = m_printers.IsNetworkServer();
    m_change->setEnabled(selected >= 0);
    m_newPrinter->setEnabled(server);
    m_deletePrinter->setEnabled(server && selected >= static_cast<int>(kFirstNetworkPrinter));
}

void TPrintersPanel::ChangeClicked()
{
    const int selected = m_list->currentRow();
    if (selected < 0)
        return;
    const auto index = static_cast<std::size_t>(selected);
    const std::vector<std::string> installed = m_printers.InstalledPrinters();
    TFieldList fields = ChangePrinterFields(installed, m_printers.PrinterName(index), m_printers.Options(index));
    const auto check = [&installed](const TFieldList& values) {
        return ShowFormCheck(CheckChangePrinter(values, installed.size()));
    };
    if (!tinputform(ChangePrinterTitle(m_printers.PrintersList()[index].role), check, fields))
        return;
    const TPrinterChoice choice = ChosenPrinter(installed, fields);
    m_printers.ChangePrinter(index, choice.printerName, choice.options);
    if (index >= kFirstNetworkPrinter)
        SetChanged(true);
    ShowList(selected);
}

void TPrintersPanel::NewReceiptPrinterClicked()
{
    if (!m_printers.IsNetworkServer())
        return;
    TFieldList fields = NewReceiptPrinterFields();
    const auto check = [](const TFieldList& values) {
        return ShowFormCheck(CheckNewReceiptPrinter(values.empty() ? std::string() : values.front().text));
    };
    if (!tinputform(kNewReceiptPrinterTitle, check, fields))
        return;
    m_printers.NewReceiptPrinter(fields.front().text);
    SetChanged(true);
    ShowList(m_list->currentRow());
}

void TPrintersPanel::DeleteReceiptPrinterClicked()
{
    const int selected = m_list->currentRow();
    if (!m_printers.IsNetworkServer() || selected < static_cast<int>(kFirstNetworkPrinter))
        return;
    const std::size_t next = m_printers.DeleteReceiptPrinter(static_cast<std::size_t>(selected));
    SetChanged(true);
    ShowList(static_cast<int>(next));
}

TPrintersScreen::TPrintersScreen(TScreenNavigator& flow, TPrinters& printers, TSettings& settings, QWidget* owner)
    : TScreen(TScreenCode::Print), m_flow(flow), m_printers(printers), m_settings(settings),
      m_panel(new TPrintersPanel(printers, owner))
{
    m_panel->hide();
    ConnectEditPanel(flow, Code(), *m_panel);
}

bool TPrintersScreen::Leave(TScreenCode target)
{
    // Only a change to the network receipt printers marks the screen changed, so only then does
    // leaving the program ask.
    if (m_flow.DiscardEdits(target, {TScreenCode::Void}, m_flow.Changed(Code()), kPrintersScreenTitle))
        m_settings.RevertCfg();
    else
        m_settings.SaveCfg();
    m_printers.RefreshPrinters();
    m_flow.SetChanged(Code(), false);
    m_panel->hide();
    return true;
}

void TPrintersScreen::Enter(TScreenCode)
{
    m_settings.VertCfg();
    m_panel->Enter();
    ShellWindows().Interchange(m_panel, kPrintersScreenTitle);
}

} // namespace zentova
