// The sale screen's discount and payment wired to the main window's business objects.
#include "shell/ui/main_window.h"

#include "net/terminal_network.h"
#include "printing/receipt_renderer.h"
#include "sales/ui/sale_payment.h"
#include "sales/ui/sale_screen.h"
#include "shell/screen_flow.h"
#include "shell/ui/shell_host.h"
#include "store/ui/manager_access.h"

namespace zentova {

void Tmfrm::RegisterPayment()
{
    TSalePaymentParts parts;
    static_cast<TSalesRoadParts&>(parts) = {m_flow.get(), m_host.get(), this, m_tables.get(), m_users.get()};
    parts.saleScreen = m_saleScreen;
    parts.settings = m_settings.get();
    parts.stock = m_stock.get();
    parts.paymentTypes = m_paymentTypes.get();
    parts.menuVersions = m_menuVersions.get();
    parts.renderer = [this]() -> const TReceiptRenderer& { return ReceiptRenderer(); };
    parts.receiptContext = [this] { return ReceiptContext(); };
    parts.printer = [this] { return m_documentPrinter; };
    parts.managerCheck = [this] { return GetManPass(*m_users, this).has_value(); };
    parts.now = [this] { return NetworkNow(); };
    // A client appends to the shared sales file only while it holds the server's write token;
    // a client without a server (or any other terminal) pays at once.
    if (m_mode.IsClient) {
        TTerminalSync& sync = m_network->Sync();
        parts.writeGrant.request = [&sync] {
            if (sync.IsClient())
                sync.RequestWrite();
        };
        parts.writeGrant.granted = [&sync] { return !sync.IsClient() || sync.WriteGranted(); };
        parts.writeGrant.release = [&sync] {
            if (sync.IsClient())
                sync.ReleaseWrite();
        };
    }
    m_payment = std::make_unique<TSalePayment>(std::move(parts));
    m_payment->Install();
}

} // namespace zentova
