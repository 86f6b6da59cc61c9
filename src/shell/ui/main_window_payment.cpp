// The sale screen's discount and payment wired to the main window's business objects.
#include "shell/ui/main_window.h"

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
    // FIXME: a client terminal asks the server for the write grant once the terminal network
    // is wired; until then every terminal pays at once, as a standalone one does.
    m_payment = std::make_unique<TSalePayment>(std::move(parts));
    m_payment->Install();
}

} // namespace zentova
