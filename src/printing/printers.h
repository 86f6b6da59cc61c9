// The printers of this terminal: the printers list of roles and network receipt printers, the
// receipt printer a terminal uses, the check for printers that are missing, the edits of the
// printers screen, and printing a picture in the background. The settings keep the names and
// options; the printing system (print_device.h) is given by the shell.
#pragma once

#include "printing/document_printer.h"
#include "printing/escpos_printers.h"
#include "printing/escpos_spooler.h"
#include "printing/print_document.h"
#include "sales/category_printers.h"
#include "store/settings.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentova {

// The entries of the printers list before the network receipt printers.
inline constexpr std::size_t kFirstNetworkPrinter = kPrinterRoleCount;

// "Kitchen A" ... "Receipt" by role.
const char* PrinterRoleName(TPrinterRole role);

// The options of an entry of the option list (the order of the printers list); default options
// for an index beyond it.
TPrinterOptionData PrinterOptionsAt(const TSettingsRecord& record, std::size_t optionIndex);

// The folder of the data folder that keeps ESC/POS prints until their printer has them.
inline constexpr const char* kEscPosSpoolFolder = "escpos-spool";

// A warning of CheckPrinters.
inline constexpr const char* kPrinterWarningTitle = "Warning";

class TPrinters : public TDocumentPrinter {
public:
    // Sends a print of a client terminal to the server instead of printing it here.
    using TNetworkPrint = std::function<void(const TPrintRequest& request)>;
    // The computer name the receipt printer is chosen for.
    using TComputerNameSource = std::function<std::string()>;

    // ESC/POS printers on raw print queues are sent through `rawQueue`.
    TPrinters(TSettings& settings, TCategoryPrinters& categoryPrinters, std::shared_ptr<const TPrintSystem> system,
              TEscPosRawQueueSend rawQueue = {}, TEscPosSpoolLimits escPosLimits = {});
    // Closes the printing system: prints still on their way are dropped (the program's end has
    // waited for them already).
    ~TPrinters() override;

    // A client terminal prints through this; without it a client prints nothing.
    void SetNetworkPrint(TNetworkPrint networkPrint) { m_networkPrint = std::move(networkPrint); }
    // ... and asks the server for a drawer pulse on the printer named through this.
    using TNetworkDrawer = std::function<void(const std::string& printerName)>;
    void SetNetworkDrawer(TNetworkDrawer networkDrawer) { m_networkDrawer = std::move(networkDrawer); }
    // The browser-ordering instance chooses by the name of the handheld it serves; by default
    // the terminal's own computer name.
    void SetReceiptComputerName(TComputerNameSource source) { m_computerName = std::move(source); }

    // Reads the ESC/POS printers file (at start-up, before RefreshPrinters) and, once, queues
    // again the ESC/POS prints that the last run left in the spool folder (not on a client).
    void LoadEscPosPrinters();
    // Rebuilds the printers list (the six roles, then on the network server one entry per
    // network receipt printer) and the category printer choices from it.
    void RefreshPrinters();
    const std::vector<TPrinterListEntry>& PrintersList() const { return m_list; }
    // The printers to choose from: those the printing system lists, then the ESC/POS printers.
    std::vector<std::string> InstalledPrinters() const;
    const TPrintSystem& PrintSystem() const { return *m_system; }

    void GetReceiptPrinter(TPrinterOptionData& options, std::string& printerName) const override;
    // On a client terminal the print goes to the server; to an ESC/POS printer the picture goes
    // as raster through the ESC/POS queue; otherwise a TPrintDocumentThread prints a copy of it.
    void PrintDocument(const QImage& picture, const std::string& title, const std::string& printerName,
                       const TPrinterOptionData& options, double widthCm = kDefaultPrintMeasure,
                       double leftCm = kDefaultPrintMeasure, double topCm = kDefaultPrintMeasure) override;
    // On a client terminal the pulse goes through SetNetworkDrawer to the server, whose printer
    // the drawer hangs on.
    bool OpenCashDrawer() override;
    // The pulse to the ESC/POS printer of that name (a client's request on the server); false
    // when there is none.
    bool OpenCashDrawerOn(const std::string& printerName);

    // The ESC/POS printers and their queue. ChangeEscPosPrinter (a new one for an empty
    // `oldName`; a changed name replaces the old entry) and RemoveEscPosPrinter save the file
    // at once and rebuild the list.
    const TEscPosPrinters& EscPosPrinters() const { return m_escPos; }
    void ChangeEscPosPrinter(const std::string& oldName, const TEscPosPrinter& printer);
    // The names a printer called `oldName` may not change to: the printing system's queues and
    // the other ESC/POS printers.
    std::vector<std::string> NamesTakenBesides(const std::string& oldName) const;
    void RemoveEscPosPrinter(const std::string& name);
    TEscPosSpooler& EscPosSpooler() { return *m_spooler; }
    // The ESC/POS printer of the name, or none.
    const TEscPosPrinter* FindEscPos(const std::string& printerName) const { return m_escPos.Find(printerName); }

    // The warnings for every printer of the list that is set but not installed (none on a
    // client terminal).
    std::vector<std::string> CheckPrinters() const;

    // The printers screen. `index` is an entry of the printers list.
    bool IsNetworkServer() const { return m_settings.Role() == TTerminalRole::NetworkServer; }
    std::string PrinterName(std::size_t index) const;
    TPrinterOptionData Options(std::size_t index) const;
    // Sets the entry's printer and options, saves the settings and rebuilds the list.
    void ChangePrinter(std::size_t index, const std::string& printerName, const TPrinterOptionData& options);
    // Adds a network receipt printer for the filter, printing nowhere yet; saves and rebuilds.
    void NewReceiptPrinter(const std::string& computerNameFilter);
    // Removes a network receipt printer entry; returns the entry to select next (the same index,
    // or the last entry). An entry before the network printers is left alone.
    std::size_t DeleteReceiptPrinter(std::size_t index);

private:
    TSettings& m_settings;
    TCategoryPrinters& m_categoryPrinters;
    std::shared_ptr<const TPrintSystem> m_system;
    TNetworkPrint m_networkPrint;
    TNetworkDrawer m_networkDrawer;
    TComputerNameSource m_computerName;
    std::vector<TPrinterListEntry> m_list;
    TEscPosPrinters m_escPos;
    std::unique_ptr<TEscPosSpooler> m_spooler;
    bool m_spoolSet = false;
};

} // namespace zentova
