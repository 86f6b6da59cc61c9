// The main window's printers: the CUPS printing system, the printers list loaded in its start-up
// step, the check of missing printers on the way to the first screen, and the printers screen.
#include "shell/ui/main_window.h"

#include "common/ui/alert_window.h"
#include "printing/printers.h"
#include "printing/ui/document.h"
#include "printing/ui/printer_check.h"
#include "printing/ui/printers_screen.h"
#include "shell/screen_flow.h"
#include "shell/ui/void_screen.h"
#include "store/user_activity_log.h"

namespace zentova {

void Tmfrm::PlugPrinters()
{
    m_printers = std::make_unique<TPrinters>(*m_settings, *m_categoryPrinters, std::make_shared<TCupsPrintSystem>(),
                                             SendRawQueueJob);
    // A client's prints go to the server's printers; the browser-ordering instance names its
    // handheld in RegisterHandheldScreens.
    m_printers->SetNetworkPrint([this](const TPrintRequest& request) { SendNetworkPrint(request); });
    m_printers->SetNetworkDrawer([this](const std::string& printerName) { SendNetworkDrawer(printerName); });
    m_documentPrinter = m_printers.get();
    m_loadOrder.Plug(TLoadStep::Printers, "printers", [this] {
        m_printers->LoadEscPosPrinters();
        m_printers->RefreshPrinters();
    });
}

void Tmfrm::RegisterPrinterScreens()
{
    m_voidScreen->CheckPrinters = [this] { CheckPrinters(*m_printers); };
    m_printersScreen = Register<TPrintersScreen>(*m_flow, *m_printers, *m_settings, this);
    StyleBackOffice(m_printersScreen->Panel());
}

void Tmfrm::OpenCashDrawer(const std::string& manager)
{
    m_activityLog.Add("OpenDrawer(" + manager + ")");
    if (!m_documentPrinter || !m_documentPrinter->OpenCashDrawer())
        alertuser("The receipt printer cannot open a cash drawer: only an ESC/POS receipt printer has a drawer port.",
                  "Open Drawer");
}

} // namespace zentova
