// The printers screen.
#include "printing/ui/printers_screen.h"

#include "common/ui/alert_window.h"
#include "common/ui/field_dialog.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"
#include "printing/printer_forms.h"
#include "printing/printers.h"
#include "store/ui/manager_access.h"

#include <QLabel>

#include <algorithm>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace zentova {

// Lays out the role printers list on the left and the ESC/POS printers on the right, each with its
// buttons; the status timer is made here but stays stopped until Enter starts it.
TPrintersPanel::TPrintersPanel(TPrinters& printers, QWidget* parent) : TEditPanel(parent), m_printers(printers)
{
    setObjectName("prnpanel");
    resize(800, 420);

    auto* listCaption = new QLabel("Select a printer using the list below:", this);
    listCaption->setObjectName("prnlistlab");
    listCaption->setGeometry(20, 16, 420, 24);
    m_list = new QListWidget(this);
    m_list->setObjectName("prnlistbox");
    m_list->setAccessibleName("Printers");
    m_list->setGeometry(20, 44, 420, 200);
    listCaption->setBuddy(m_list);
    // Any selection change updates the buttons, as which of them apply depends on the selected
    // row.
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

    auto* escPosCaption = new QLabel("ESC/POS thermal printers:", this);
    escPosCaption->setObjectName("prnesclab");
    escPosCaption->setGeometry(470, 16, 310, 24);
    m_escPosList = new QListWidget(this);
    m_escPosList->setObjectName("prnescposbox");
    m_escPosList->setAccessibleName("ESC/POS Printers");
    m_escPosList->setGeometry(470, 44, 310, 160);
    escPosCaption->setBuddy(m_escPosList);
    // Selecting an ESC/POS printer also asks its status at once, rather than waiting up to a
    // second for the timer.
    connect(m_escPosList, &QListWidget::currentRowChanged, this, [this] {
        UpdateButtons();
        PollStatus();
    });
    m_escPosStatus = new QLabel(this);
    m_escPosStatus->setObjectName("prnescstatuslab");
    m_escPosStatus->setGeometry(470, 212, 310, 32);
    auto* escPosNew = AddButton(this, "prnescnewbtn", "New", {470, 254, 96, 32});
    connect(escPosNew, &QPushButton::clicked, this, [this] { NewEscPosClicked(); });
    m_escPosChange = AddButton(this, "prneschangebtn", "Change", {577, 254, 96, 32});
    connect(m_escPosChange, &QPushButton::clicked, this, [this] { ChangeEscPosClicked(); });
    m_escPosDelete = AddButton(this, "prnescdelbtn", "Delete", {684, 254, 96, 32});
    connect(m_escPosDelete, &QPushButton::clicked, this, [this] { DeleteEscPosClicked(); });
    m_statusTimer = new QTimer(this);
    // Once a second while the screen is shown; StopStatus stops it on leaving.
    m_statusTimer->setInterval(1000);
    connect(m_statusTimer, &QTimer::timeout, this, [this] { PollStatus(); });

    AddSaveAreas("prn", {20, 376});
}

void TPrintersPanel::Enter()
{
    SetChanged(false);
    ShowList(-1);
    ShowEscPosList(-1);
    m_statusTimer->start();
}

void TPrintersPanel::ShowList(int selected)
{
    // Rebuilt from TPrinters each time, so after any change the rows follow its current entries.
    m_list->clear();
    for (const auto& entry : m_printers.PrintersList())
        m_list->addItem(ToQString(entry.Text()));
    // A row past the end selects nothing: with five entries, 5 gives -1, while 0 to 4 are kept.
    m_list->setCurrentRow(selected < m_list->count() ? selected : -1);
    // Called directly because setCurrentRow emits no signal when the row ends up where it already
    // was.
    UpdateButtons();
}

void TPrintersPanel::UpdateButtons()
{
    const int selected = m_list->currentRow();
    const bool server = m_printers.IsNetworkServer();
    m_change->setEnabled(selected >= 0);
    // Adding is allowed only on the network server.
    m_newPrinter->setEnabled(server);
    // Rows before kFirstNetworkPrinter can never be deleted, and on a client no row can.
    m_deletePrinter->setEnabled(server && selected >= static_cast<int>(kFirstNetworkPrinter));
    m_escPosChange->setEnabled(SelectedEscPos() != nullptr);
    m_escPosDelete->setEnabled(SelectedEscPos() != nullptr);
}

void TPrintersPanel::StopStatus()
{
    m_statusTimer->stop();
}

const TEscPosPrinter* TPrintersPanel::SelectedEscPos() const
{
    const auto& printers = m_printers.EscPosPrinters().List();
    const int row = m_escPosList->currentRow();
    // Null for no selection or for a row outside the printer list, so callers check before use.
    return row >= 0 && row < static_cast<int>(printers.size()) ? &printers[static_cast<std::size_t>(row)] : nullptr;
}

void TPrintersPanel::ShowEscPosList(int selected)
{
    m_escPosList->clear();
    // The row reads name, connection and address, then "58 mm" when widthDots equals
    // kEscPosNarrowDots and "80 mm" for any other width, plus ", cutter" when the printer cuts.
    for (const auto& printer : m_printers.EscPosPrinters().List())
        m_escPosList->addItem(ToQString(printer.name + " (" + EscPosConnectionName(printer.connection) + " " +
                                        printer.address + ", " + (printer.widthDots == kEscPosNarrowDots ? "58" : "80") +
                                        " mm" + (printer.cutter == TEscPosCutter::Cuts ? ", cutter" : "") + ")"));
    m_escPosList->setCurrentRow(selected < m_escPosList->count() ? selected : -1);
    UpdateButtons();
    // Polling here refreshes the status label for whatever row the rebuild left selected.
    PollStatus();
}

void TPrintersPanel::PollStatus()
{
    const TEscPosPrinter* printer = SelectedEscPos();
    if (!printer) {
        // With no ESC/POS printer selected the label is emptied and nothing is asked.
        m_escPosStatus->clear();
        return;
    }
    TEscPosSpooler& spooler = m_printers.EscPosSpooler();
    const std::size_t waiting = spooler.Waiting(printer->name);
    // The waiting count is appended only when non-zero, e.g. "Status: " + status + ", 2 waiting".
    m_escPosStatus->setText(ToQString("Status: " + spooler.Status(printer->name) +
                                      (waiting ? ", " + std::to_string(waiting) + " waiting" : std::string())));
    // Asked after the label is set, so the label shows the last answer held and a new one appears
    // on a later poll.
    spooler.RequestStatus(*printer);
}

bool TPrintersPanel::EditEscPos(const TEscPosPrinter& current)
{
    TFieldList fields = EscPosPrinterFields(current);
    // Names other than the printer's own, so saving it under an unchanged name passes the form
    // check.
    const std::vector<std::string> taken = m_printers.NamesTakenBesides(current.name);
    const auto check = [&taken](const TFieldList& values) {
        return ShowFormCheck(CheckEscPosPrinterForm(values, taken));
    };
    // Cancelling the form changes nothing and reports false.
    if (!tinputform(kEscPosPrinterTitle, check, fields))
        return false;
    const TEscPosPrinter chosen = ChosenEscPosPrinter(fields);
    m_printers.ChangeEscPosPrinter(current.name, chosen);
    const auto& names = m_printers.EscPosPrinters().Names();
    // The edited printer is found again by its chosen name to reselect it; -1 when no entry has
    // that name.
    const auto found = std::find(names.begin(), names.end(), chosen.name);
    // The role list is redrawn too, keeping its selected row.
    ShowList(m_list->currentRow());
    ShowEscPosList(found == names.end() ? -1 : static_cast<int>(found - names.begin()));
    return true;
}

void TPrintersPanel::NewEscPosClicked()
{
    // New is refused with a warning once the list already holds kMaxEscPosPrinters.
    if (m_printers.EscPosPrinters().List().size() >= kMaxEscPosPrinters) {
        alertuser("There can be no more than " + std::to_string(kMaxEscPosPrinters) + " ESC/POS printers.",
                  kEscPosPrinterTitle);
        return;
    }
    // A new printer starts from a default-made TEscPosPrinter.
    EditEscPos({});
}

void TPrintersPanel::ChangeEscPosClicked()
{
    if (const TEscPosPrinter* printer = SelectedEscPos())
        EditEscPos(TEscPosPrinter(*printer));
}

void TPrintersPanel::DeleteEscPosClicked()
{
    const TEscPosPrinter* printer = SelectedEscPos();
    if (!printer)
        return;
    // The row and a copy of the name are taken before removal, as the pointer points into the list
    // being changed.
    const int row = m_escPosList->currentRow();
    m_printers.RemoveEscPosPrinter(std::string(printer->name));
    ShowList(m_list->currentRow());
    // Selects the row the deleted one held, or the new last row: deleting row 2 of 3 gives min(2,
    // 1) = 1; deleting the only printer gives min(0, -1), no selection.
    ShowEscPosList(std::min(row, static_cast<int>(m_printers.EscPosPrinters().List().size()) - 1));
}

void TPrintersPanel::ChangeClicked()
{
    const int selected = m_list->currentRow();
    if (selected < 0)
        return;
    const auto index = static_cast<std::size_t>(selected);
    // Read once so the fields, the check and ChosenPrinter all work on the same list of installed
    // printers.
    const std::vector<std::string> installed = m_printers.InstalledPrinters();
    TFieldList fields = ChangePrinterFields(installed, m_printers.PrinterName(index), m_printers.Options(index));
    const auto check = [&installed](const TFieldList& values) {
        return ShowFormCheck(CheckChangePrinter(values, installed.size()));
    };
    if (!tinputform(ChangePrinterTitle(m_printers.PrintersList()[index].role), check, fields))
        return;
    const TPrinterChoice choice = ChosenPrinter(installed, fields);
    m_printers.ChangePrinter(index, choice.printerName, choice.options);
    // Only rows from kFirstNetworkPrinter on mark the screen changed; changes to the earlier roles
    // do not.
    if (index >= kFirstNetworkPrinter)
        SetChanged(true);
    ShowList(selected);
}

void TPrintersPanel::NewReceiptPrinterClicked()
{
    // Does nothing off the network server, whatever the button's state.
    if (!m_printers.IsNetworkServer())
        return;
    TFieldList fields = NewReceiptPrinterFields();
    const auto check = [](const TFieldList& values) {
        // An empty field list is checked as no text rather than read past its end.
        return ShowFormCheck(CheckNewReceiptPrinter(values.empty() ? std::string() : values.front().text));
    };
    if (!tinputform(kNewReceiptPrinterTitle, check, fields))
        return;
    // The first field holds the new printer's name once the form is accepted.
    m_printers.NewReceiptPrinter(fields.front().text);
    SetChanged(true);
    ShowList(m_list->currentRow());
}

void TPrintersPanel::DeleteReceiptPrinterClicked()
{
    const int selected = m_list->currentRow();
    if (!m_printers.IsNetworkServer() || selected < static_cast<int>(kFirstNetworkPrinter))
        return;
    // DeleteReceiptPrinter gives back the row to select after the removal.
    const std::size_t next = m_printers.DeleteReceiptPrinter(static_cast<std::size_t>(selected));
    SetChanged(true);
    ShowList(static_cast<int>(next));
}

TPrintersScreen::TPrintersScreen(TScreenNavigator& flow, TPrinters& printers, TSettings& settings, QWidget* owner)
    : TScreen(TScreenCode::Print), m_flow(flow), m_printers(printers), m_settings(settings),
      m_panel(new TPrintersPanel(printers, owner))
{
    // Hidden until Enter shows it through Interchange.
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
    // Whether saved or reverted, the printers are refreshed and the changed mark cleared before
    // the panel goes.
    m_printers.RefreshPrinters();
    m_flow.SetChanged(Code(), false);
    // Stops the once-a-second status requests while the screen is away.
    m_panel->StopStatus();
    m_panel->hide();
    // Leaving is never refused.
    return true;
}

void TPrintersScreen::Enter(TScreenCode)
{
    // Taken before the panel shows anything, so a revert on Leave returns to these values.
    m_settings.VertCfg();
    m_panel->Enter();
    ShellWindows().Interchange(m_panel, kPrintersScreenTitle);
}

} // namespace zentova
