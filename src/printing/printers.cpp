// The printers list, the receipt printer, the missing-printer check and background printing.
#include "printing/printers.h"

#include "common/name_filters.h"
#include "common/text_utils.h"
#include "printing/escpos_commands.h"
#include "printing/print_document_thread.h"
#include "printing/printer_names.h"
#include "store/damaged_file.h"
#include "store/data_store.h"

#include <algorithm>

namespace zentova {

namespace {

// Indexed by TPrinterRole; this order is also that of record.printers and of the first
// kPrinterRoleCount entries of the printers list.
constexpr const char* kRoleNames[kPrinterRoleCount] = {"Kitchen A", "Kitchen B", "Bar A", "Bar B", "Order", "Receipt"};

std::string NetworkPrinterRole(const TNetworkReceiptPrinter& printer)
{
    // For example, the filter "Till*" gives the entry "Till*'s Receipt".
    return printer.computerNameFilter + "'s Receipt";
}

std::string MissingPrinterWarning(const std::string& role, const std::string& printerName)
{
    return "The printer for " + role + ", namely " + printerName + ", was not found.\r\n" +
           "Correct this setting in the Printers Master File as soon as possible.";
}

} // namespace

const char* PrinterRoleName(TPrinterRole role)
{
    // There is no range check, so `role` must be below kPrinterRoleCount.
    return kRoleNames[static_cast<std::size_t>(role)];
}

TPrinterOptionData PrinterOptionsAt(const TSettingsRecord& record, std::size_t optionIndex)
{
    if (optionIndex < kFirstNetworkPrinter)
        return record.printers[optionIndex].options;
    // With six roles, option index 7 reads networkReceiptPrinters[1]; an index past the network
    // printers gets default options.
    const std::size_t network = optionIndex - kFirstNetworkPrinter;
    return network < record.networkReceiptPrinters.size() ? record.networkReceiptPrinters[network].options
                                                          : TPrinterOptionData{};
}

TPrinters::TPrinters(TSettings& settings, TCategoryPrinters& categoryPrinters,
                     std::shared_ptr<const TPrintSystem> system, TEscPosRawQueueSend rawQueue,
                     TEscPosSpoolLimits escPosLimits)
    : m_settings(settings), m_categoryPrinters(categoryPrinters), m_system(std::move(system)),
      m_computerName([&settings] { return settings.ComputerName(); }),
      m_spooler(std::make_unique<TEscPosSpooler>(std::move(rawQueue), escPosLimits))
{
}

TPrinters::~TPrinters()
{
    m_system->Close();
}

std::vector<std::string> TPrinters::InstalledPrinters() const
{
    std::vector<std::string> printers = m_system->AvailablePrinters();
    // An ESC/POS name the system already lists (ignoring case) is not added twice, and the
    // system's entry keeps its place.
    for (const auto& name : m_escPos.Names())
        if (!PrinterExists(printers, name))
            printers.push_back(name);
    return printers;
}

void TPrinters::LoadEscPosPrinters()
{
    m_escPos.Load();
    // A client's prints go to the server, which keeps them.
    if (m_settings.Role() == TTerminalRole::Client || m_spoolSet)
        return;
    // Set before the folder is tried, so a failing folder is not tried again on a later load, and
    // the spool is restored only once.
    m_spoolSet = true;
    try {
        m_spooler->SetSpoolFolder(DynamicDir() + kEscPosSpoolFolder);
    } catch (const EInOutError& error) {
        TellDamage(std::string(error.what()) + " Prints to ESC/POS printers are kept in memory only.");
        return;
    }
    // This runs after m_escPos.Load so that each restored print finds its printer by name.
    m_spooler->RestoreSpool([this](const std::string& name) { return m_escPos.Find(name); });
}

void TPrinters::RefreshPrinters()
{
    const TSettingsRecord& record = m_settings.Record();
    m_list.clear();
    for (std::size_t index = 0; index < kPrinterRoleCount; ++index) {
        std::string role = kRoleNames[index];
        // On the network server the role slot is the default, used by clients that no network
        // receipt printer's filter matches.
        if (static_cast<TPrinterRole>(index) == TPrinterRole::Receipt && IsNetworkServer())
            role = "Default " + role;
        m_list.push_back({role, record.printers[index].printerName});
    }
    // The network entries follow the roles, so list index kFirstNetworkPrinter + i is
    // networkReceiptPrinters[i]; Options, ChangePrinter and DeleteReceiptPrinter rely on this.
    if (IsNetworkServer())
        for (const auto& printer : record.networkReceiptPrinters)
            m_list.push_back({NetworkPrinterRole(printer), printer.printerName});
    m_categoryPrinters.Rebuild(m_list);
}

void TPrinters::GetReceiptPrinter(TPrinterOptionData& options, std::string& printerName) const
{
    const TSettingsRecord& record = m_settings.Record();
    // Only a client looks through the filters, and the first match in settings order wins: with
    // "Till*" before "Till1", the computer Till1 gets the "Till*" printer.
    if (m_settings.Role() == TTerminalRole::Client) {
        const std::string computerName = m_computerName();
        for (const auto& printer : record.networkReceiptPrinters)
            if (FilterMatch(printer.computerNameFilter, computerName)) {
                options = printer.options;
                printerName = printer.printerName;
                return;
            }
    }
    // This is reached when the terminal is not a client or when no filter matched.
    const TPrinterSlot& receipt = record.Printer(TPrinterRole::Receipt);
    options = receipt.options;
    printerName = receipt.printerName;
}

void TPrinters::PrintDocument(const QImage& picture, const std::string& title, const std::string& printerName,
                              const TPrinterOptionData& options, double widthCm, double leftCm, double topCm)
{
    TPrintRequest request{picture, title, printerName, options, widthCm, leftCm, topCm};
    if (m_settings.Role() == TTerminalRole::Client) {
        // A client without a network print set drops the print silently.
        if (m_networkPrint)
            m_networkPrint(request);
        return;
    }
    // ESC/POS printers are looked up before the printing system, so a name on both lists goes to
    // the ESC/POS queue.
    if (const TEscPosPrinter* printer = m_escPos.Find(printerName)) {
        m_spooler->Queue(*printer, title, EscPosDocument(picture, *printer));
        return;
    }
    StartThread<TPrintDocumentThread>(m_system, std::move(request));
}

bool TPrinters::OpenCashDrawer()
{
    TPrinterOptionData options;
    std::string printerName;
    GetReceiptPrinter(options, printerName);
    // The drawer is opened only through an ESC/POS receipt printer; a client decides this from its
    // own loaded ESC/POS list before asking the server.
    if (!m_escPos.Find(printerName))
        return false;
    if (m_settings.Role() != TTerminalRole::Client)
        return OpenCashDrawerOn(printerName);
    // A client's printers hang on the server, which sends the pulse (as it prints the receipt).
    if (!m_networkDrawer)
        return false;
    // True only means the request was handed to the server.
    m_networkDrawer(printerName);
    return true;
}

bool TPrinters::OpenCashDrawerOn(const std::string& printerName)
{
    const TEscPosPrinter* printer = m_escPos.Find(printerName);
    // This is false both when no such printer exists and when the spooler does not take the pulse.
    return printer && m_spooler->QueueDrawerPulse(*printer, EscPosDrawerPulse());
}

std::vector<std::string> TPrinters::NamesTakenBesides(const std::string& oldName) const
{
    std::vector<std::string> taken = m_system->AvailablePrinters();
    // The printing system's names are all kept, even one equal to `oldName`; only the ESC/POS list
    // skips it, comparing without regard to case.
    for (const auto& name : m_escPos.Names())
        if (LowerCase(name) != LowerCase(oldName))
            taken.push_back(name);
    return taken;
}

void TPrinters::ChangeEscPosPrinter(const std::string& oldName, const TEscPosPrinter& printer)
{
    // The copy is edited and saved first, and m_escPos is replaced only after Save returns, so
    // should Save throw, the list in use is unchanged.
    TEscPosPrinters changed = m_escPos;
    // The old entry is removed before the Put, so a renamed printer does not stay under its old
    // name as well.
    if (!oldName.empty())
        changed.Remove(oldName);
    changed.Put(printer);
    changed.Save();
    m_escPos = changed;
    RefreshPrinters();
}

void TPrinters::RemoveEscPosPrinter(const std::string& name)
{
    TEscPosPrinters changed = m_escPos;
    changed.Remove(name);
    changed.Save();
    m_escPos = changed;
    RefreshPrinters();
}

std::vector<std::string> TPrinters::CheckPrinters() const
{
    std::vector<std::string> warnings;
    if (m_settings.Role() == TTerminalRole::Client)
        return warnings;
    const std::vector<std::string> installed = InstalledPrinters();
    const auto check = [&](const std::string& role, const std::string& printerName) {
        // A printer set to kNoPrinting (in any case) never warns, and ESC/POS printers count as
        // installed.
        if (LowerCase(printerName) != LowerCase(kNoPrinting) && !PrinterExists(installed, printerName))
            warnings.push_back(MissingPrinterWarning(role, printerName));
    };
    // Only the role entries are taken from the list (none before the first RefreshPrinters); the
    // network printers are read from the settings so their warning names the filter itself.
    for (std::size_t index = 0; index < kPrinterRoleCount && index < m_list.size(); ++index)
        check(m_list[index].role, m_list[index].printerName);
    if (IsNetworkServer())
        for (const auto& printer : m_settings.Record().networkReceiptPrinters)
            check(printer.computerNameFilter, printer.printerName);
    return warnings;
}

std::string TPrinters::PrinterName(std::size_t index) const
{
    // An index past the list reads as kNoPrinting.
    return index < m_list.size() ? m_list[index].printerName : std::string(kNoPrinting);
}

TPrinterOptionData TPrinters::Options(std::size_t index) const
{
    return PrinterOptionsAt(m_settings.Record(), index);
}

void TPrinters::ChangePrinter(std::size_t index, const std::string& printerName, const TPrinterOptionData& options)
{
    m_settings.Change([&](TSettingsRecord& record) {
        // A role index replaces the whole slot; a network index past the end changes nothing in
        // the record.
        if (index < kFirstNetworkPrinter) {
            record.printers[index] = {printerName, options};
        } else if (index - kFirstNetworkPrinter < record.networkReceiptPrinters.size()) {
            auto& printer = record.networkReceiptPrinters[index - kFirstNetworkPrinter];
            printer.printerName = printerName;
            printer.options = options;
        }
    });
    // The rebuild follows the settings change, so the list and the category printers show the new
    // printer.
    RefreshPrinters();
}

void TPrinters::NewReceiptPrinter(const std::string& computerNameFilter)
{
    m_settings.Change([&](TSettingsRecord& record) {
        TNetworkReceiptPrinter printer;
        printer.computerNameFilter = computerNameFilter;
        record.networkReceiptPrinters.push_back(printer);
    });
    RefreshPrinters();
}

std::size_t TPrinters::DeleteReceiptPrinter(std::size_t index)
{
    const auto& networkPrinters = m_settings.Record().networkReceiptPrinters;
    // Only network entries are removed; a role index or one past the end leaves the settings and
    // list as they were.
    if (index >= kFirstNetworkPrinter && index - kFirstNetworkPrinter < networkPrinters.size()) {
        m_settings.Change([&](TSettingsRecord& record) {
            auto& printers = record.networkReceiptPrinters;
            printers.erase(printers.begin() + static_cast<std::ptrdiff_t>(index - kFirstNetworkPrinter));
        });
        RefreshPrinters();
    }
    // With six roles and two network printers, deleting index 7 leaves seven entries and returns
    // min(7, 6) = 6; deleting index 6 returns 6, now the following printer.
    return m_list.empty() ? 0 : std::min(index, m_list.size() - 1);
}

} // namespace zentova
