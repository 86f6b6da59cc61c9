// The browser-ordering instance's part of the main window: its name screens, the handheld pages
// over the sales road's screens, and the page requests the server hands it.
#include "shell/ui/main_window.h"

#include "common/number_locale.h"
#include "handheld/browser_ordering.h"
#include "handheld/handheld_threads.h"
#include "handheld/ui/name_screens.h"
#include "handheld/ui/terminal_handheld_screens.h"
#include "printing/printers.h"
#include "shell/screen_flow.h"
#include "store/user_activity_log.h"
#include "store/users.h"

#include <iostream>

namespace zentova {

void Tmfrm::RegisterHandheldScreens()
{
    if (!m_mode.IsHTML)
        return;
    Register<TPDANameScreen>(TScreenCode::CDisp);
    Register<TPDANameScreen>(TScreenCode::CName);
    TTerminalHandheldParts parts;
    parts.flow = m_flow.get();
    parts.signIn = m_signInPanel;
    parts.tableScreen = m_tableScreen;
    parts.saleScreen = m_saleScreen;
    parts.payment = m_payment.get();
    parts.tables = m_tables.get();
    parts.sales = m_sales.get();
    parts.userName = [this] {
        const int user = m_users->CurrentUser();
        if (user < 0 || user >= static_cast<int>(m_users->Users().size()))
            return std::string();
        return m_users->Users()[static_cast<std::size_t>(user)].name;
    };
    parts.decimalSeparator = [] { return DecimalSeparator(); };
    m_handheldScreens = std::make_unique<TTerminalHandheldScreens>(std::move(parts));
    m_browserOrdering = std::make_unique<TBrowserOrdering>(*m_handheldScreens);
    // Receipts are printed on the printer chosen for the handheld's name.
    m_printers->SetReceiptComputerName([this] { return m_browserOrdering->State().pdaName; });
}

void Tmfrm::HandlePageRequest(const std::string& message)
{
    if (!m_browserOrdering)
        return;
    auto* thread = new THandleHTMLResponseThread(
        message, *m_browserOrdering,
        [this](const std::string& keyAndPage) {
            if (m_pageSender)
                m_pageSender(keyAndPage);
        },
        [this](const std::string& text) {
            m_activityLog.Add("Page request failed: " + text);
            std::cerr << "zentova: page request failed: " << text << '\n';
        });
    thread->Resume();
}

} // namespace zentova
