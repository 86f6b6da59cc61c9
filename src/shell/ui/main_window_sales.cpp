// The main window's business objects of the sales road (settings, menus, tables, users, stock),
// their loaders in the start-up order, and the sales screens wired to them.
#include "shell/ui/main_window.h"

#include "common/implicit_sync.h"
#include "common/number_text.h"
#include "common/ui/alert_window.h"
#include "common/ui/touch_keypad.h"
#include "net/host_names.h"
#include "net/terminal_network.h"
#include "net/terminal_sync.h"
#include "printing/receipt_preview.h"
#include "printing/printers.h"
#include "printing/receipt_renderer.h"
#include "printing/ui/show_document.h"
#include "printing/ui/receipt_settings_screen.h"
#include "sales/category_printers.h"
#include "sales/menu_versions.h"
#include "sales/part_payment_journal.h"
#include "sales/payment_types.h"
#include "sales/sales_state.h"
#include "sales/table_moves.h"
#include "sales/tables.h"
#include "sales/ui/payment_types_window.h"
#include "sales/transaction_file.h"
#include "sales/ui/history_screen.h"
#include "sales/ui/menu_editor_screen.h"
#include "sales/ui/sale_screen.h"
#include "sales/ui/table_screen.h"
#include "sales/ui/transaction_listings_screen.h"
#include "sales/ui/vat_screen.h"
#include "sales/vat_rules.h"
#include "shell/screen_flow.h"
#include "shell/ui/application.h"
#include "shell/ui/main_screen.h"
#include "shell/ui/shell_host.h"
#include "shell/ui/loading_window.h"
#include "stock/receipt_journal.h"
#include "stock/sale_dispatch.h"
#include "stock/stock_dispatch.h"
#include "stock/stock_receiving.h"
#include "stock/stock_table.h"
#include "stock/suppliers.h"
#include "store/damaged_file.h"
#include "store/settings.h"
#include "store/ui/manager_access.h"
#include "store/users.h"

#include <iostream>

namespace zentova {

void Tmfrm::CreateSalesObjects()
{
    // Client mode takes precedence over the profile: a client whose profile says server is still a
    // Client.
    const TTerminalRole role = m_mode.IsClient          ? TTerminalRole::Client
                               : m_profile.IsServer() ? TTerminalRole::NetworkServer
                                                      : TTerminalRole::Standalone;
    m_settings = std::make_unique<TSettings>(role, GetLocalComputerName());
    // The menus are made before the menu versions and tables, which are given a reference to them.
    m_sales = std::make_unique<tsmen>();
    m_categoryPrinters = std::make_unique<TCategoryPrinters>();
    m_menuVersions = std::make_unique<TMenuVersions>(*m_sales, *m_categoryPrinters);
    // The settings record the menu version in use, which a save has just made the newest.
    m_menuVersions->SetSettingsSaver([this](std::uint32_t version) {
        // The version is written through Change into the settings record.
        m_settings->Change([version](TSettingsRecord& record) { record.menuVersion = static_cast<std::int32_t>(version); });
    });
    m_menuVersions->SetNotice([this](const std::string& text) { Notice(text); });
    m_settings->SetNotice([this](const std::string& text) { Notice(text); });
    m_tables = std::make_unique<TTables>(*m_sales);
    // When the settings set the number of tables, the tables' order lists are sized to match.
    m_settings->SetOrderListHook([this](int numberOfTables) { m_tables->InitOrds(static_cast<std::size_t>(numberOfTables)); });
    m_users = std::make_unique<TUsers>();
    TStockHooks stockHooks;
    // Read at each call, so a settings change takes effect without rebuilding the stock table.
    stockHooks.allowNegativeStock = [this] { return m_settings->Record().allowNegativeStock; };
    stockHooks.isNetworkClient = [this] { return m_mode.IsClient; };
    // Uses m_network, which is only built at the end of this method by CreateNetwork.
    stockHooks.sendToServer = [this](const std::string& message) { m_network->Sync().SendStockThrough(message); };
    stockHooks.salesItemMaterials = SalesStateMaterials(*m_sales);
    stockHooks.salesAlert = [](const std::string& text) { SMenAlert(text); };
    stockHooks.alertUser = [](const std::string& text, const std::string& title) { alertuser(text, title); };
    stockHooks.messageBox = [this](const std::string& text, const std::string& caption) {
        // The browser-ordering instance has nobody to close a box; its page shows the alert.
        if (m_mode.IsHTML)
            SMenAlert(text);
        else
            MBoxS(text, caption);
    };
    m_stock = std::make_unique<TStockTable>(std::move(stockHooks));
    m_stockPurchases = std::make_unique<TStockPurchases>();
    m_supermen = std::make_unique<tsupermen>();
    m_paymentTypes = std::make_unique<TPaymentTypes>();
    m_receiptRenderers = std::make_unique<TReceiptRendererCache>();
    // Runs last, because the network takes the tables, users and stock made above.
    CreateNetwork();
}

void Tmfrm::ApplyCurrencySymbol()
{
    // The locale is set up first; the keypad then gets the currency symbol as a one-character
    // string.
    m_settings->SetupLocale();
    TTouchKeypadPanel::SetCurrencySymbol(std::string(1, m_settings->CurrencySymbol()));
}

// Called by the network for a table whose part payment a lost client was making. Any message from
// settling is shown. An I/O failure gets its own message with the table shown from 1: index 4
// reads "table 5".
void Tmfrm::SettleLostPartPayment(std::size_t table)
{
    try {
        if (const std::optional<std::string> told = SettlePartPayment(
                table, m_tables.get(), [this](std::size_t index, const TOrderLines& lines) { return OwedText(index, lines); }))
            TellDamage(*told);
    } catch (const EInOutError& failure) {
        // The journal stays for the next start; the table is sent as the server holds it.
        TellDamage("A part payment of table " + std::to_string(table + 1) +
                   " that a lost terminal was making could not be settled: " + failure.what() +
                   ". Check the table against the sales of today before it is paid again.");
    }
}

// Joins the captions of the confirmed units with ", ". Example: "Soup" and "Tea" give "Soup, Tea
// (<total> to pay)".
std::string Tmfrm::OwedText(std::size_t table, const TOrderLines& lines) const
{
    const TCategoryList& categories = m_sales->Categories();
    std::string items;
    for (const std::string& caption : UnitCaptions(lines, ConfirmedUnits(lines, categories), categories))
        items += (items.empty() ? "" : ", ") + caption;
    // The bill is built for the table, and then its lines are replaced, so the total covers only
    // the lines passed in, not the table's current order.
    std::unique_ptr<transrec> bill = m_tables->OrderTrans(m_settings->Record(), table, {});
    bill->order.lines = lines;
    return items + " (" + DoubleToStr(ReceiptTotals(*bill, ReceiptContext()).total) + " to pay)";
}

void Tmfrm::Notice(const std::string& text) const
{
    // The browser-ordering instance has nobody to dismiss an alert.
    if (m_mode.IsHTML)
        std::cerr << "zentova: " << text << '\n';
    else
        alertuser(text, "User Information");
}

const TReceiptRenderer& Tmfrm::ReceiptRenderer() const
{
    // Renderers are looked up by the receipt font's description, so the same font gives the cached
    // renderer.
    return m_receiptRenderers->For(m_settings->Record().receiptFont.Description());
}

TReceiptContext Tmfrm::ReceiptContext() const
{
    return {&m_sales->Categories(), VatSettingsOf(m_settings->Record())};
}

// Makes the business objects and then plugs each loader into m_loadOrder under its step and label;
// m_loadOrder runs them.
void Tmfrm::PlugSalesLoaders()
{
    CreateSalesObjects();
    m_loadOrder.Plug(TLoadStep::Settings, "CFG", [this] {
        // The currency symbol is applied after LoadCfg because it is read from the loaded
        // settings.
        m_settings->LoadCfg();
        ApplyCurrencySymbol();
    });
    m_loadOrder.Plug(TLoadStep::SalesMenus, "SET", [this] {
        // Receives the menus' save time, which is not used here.
        TDateTime savedAt = 0;
        m_menuVersions->LoadMenus(savedAt, "SET", kLatestVersion, TMakeDefault::Yes, TListVersions::Yes);
    });
    // Reads numberOfTables from the settings, so it depends on the settings step having loaded
    // them.
    m_loadOrder.Plug(TLoadStep::Orders, "orders",
                     [this] { m_tables->InitOrds(m_settings->Record().numberOfTables); });
    m_loadOrder.Plug(TLoadStep::Receipt, "RCJ", [this] {
        // Only a terminal that owns the data settles an interrupted receipt.
        if (m_settings->Role() == TTerminalRole::Client)
            return;
        if (const auto settled = SettleInterruptedReceipt())
            TellDamage(*settled);
    });
    m_loadOrder.Plug(TLoadStep::Stock, "SCN", [this] {
        // A sale cut short by a crash between its two files is completed or undone first.
        if (!m_mode.IsClient)
            SettleInterruptedSale();
        m_stock->LoadStock("SCN");
        m_stock->RefreshStock();
    });
    m_loadOrder.Plug(TLoadStep::TransactionFiles, "DAT", [this] {
        // The sales and purchase counters continue from the values found in the transaction files.
        const TStartupCounters counters = LoadTransactionFiles(m_settings->Role());
        m_tables->SetTransactionCounter(counters.sales);
        m_stockPurchases->SetCounter(counters.purchase);
        // A part payment cut short: its sale is in the file or not; the table gets back what is
        // still to be paid.
        if (!m_mode.IsClient)
            for (const std::string& told : SettleInterruptedPartPayments(
                     m_tables.get(), [this](std::size_t table, const TOrderLines& lines) { return OwedText(table, lines); }))
                TellDamage(told);
    });
    m_loadOrder.Plug(TLoadStep::UsersAndManagers, "USR", [this] {
        m_users->LoadUsers();
        m_users->LoadMUsers();
    });
    m_loadOrder.Plug(TLoadStep::PaymentTypes, "PAY", [this] {
        m_paymentTypes->LoadPaymentTypes();
        const std::vector<std::string>& leftOut = m_paymentTypes->LeftOut();
        // The notice is given the total read, loaded plus left out: 8 loaded and 2 left out gives
        // 10.
        if (!leftOut.empty())
            Notice(LeftOutPaymentTypesNotice(m_paymentTypes->Count() + leftOut.size(), leftOut,
                                             m_paymentTypes->LeftOutCopy()));
    });
    // Each supplier read keeps the loading animation turning.
    m_loadOrder.Plug(TLoadStep::Suppliers, "SDF", [this] { LoadSupermen(*m_supermen, kSupplierFile, Law); });
}

void Tmfrm::RegisterSalesScreens()
{
    // The tables decide, by terminal role, whether closing needs to ask; the question goes through
    // the flow's Ask.
    m_flow->Hooks().ConfirmOrderClose = [this] {
        return m_tables->ConfirmOrderClose(m_settings->Role(), [this] {
            return m_flow->Hooks().Ask("All tables must be closed.", "Close All", "Don't Close");
        });
    };
    // The third count is true only while the menu editor is the current screen.
    m_mainScreen->Hooks().SalesInitCounts = [this] {
        return TSalesInitCounts{static_cast<int>(m_users->Users().size()), static_cast<int>(m_sales->CategoryCount()),
                                m_flow->CurrentScreen() == TScreenCode::MEdit};
    };

    // The same road parts are shared by the table screen, the sale screen and the payment.
    const TSalesRoadParts road{m_flow.get(), m_host.get(), this, m_tables.get(), m_users.get()};
    TTableScreenParts tableParts;
    static_cast<TSalesRoadParts&>(tableParts) = road;
    // Opening an order sends that table through the network so the other terminals see it.
    tableParts.orderOpened = [this](std::size_t table) { m_network->Sync().SendOrderThrough(table); };
    m_tableScreen = Register<TTableScreen>(std::move(tableParts));

    m_vatScreen = Register<TVatScreen>(*m_flow, *m_settings, this);
    StyleBackOffice(m_vatScreen->Panel());
    TReceiptSettingsParts receiptParts;
    receiptParts.settings = m_settings.get();
    receiptParts.paymentTypes = m_paymentTypes.get();
    receiptParts.tables = m_tables.get();
    receiptParts.sales = m_sales.get();
    receiptParts.users = m_users.get();
    receiptParts.renderers = m_receiptRenderers.get();
    m_receiptSettingsScreen = Register<TReceiptSettingsScreen>(*m_flow, receiptParts, this);
    StyleBackOffice(m_receiptSettingsScreen->Panel());
    // The payment types panel inside the receipt settings is styled on its own.
    StyleBackOffice(m_receiptSettingsScreen->Panel()->PaymentTypesPanel());

    TSaleScreenParts saleParts;
    static_cast<TSalesRoadParts&>(saleParts) = road;
    saleParts.settings = m_settings.get();
    saleParts.sales = m_sales.get();
    saleParts.menuVersions = m_menuVersions.get();
    saleParts.categoryPrinters = m_categoryPrinters.get();
    saleParts.stock = m_stock.get();
    saleParts.renderer = [this]() -> const TReceiptRenderer& { return ReceiptRenderer(); };
    saleParts.printer = [this] { return m_documentPrinter; };
    saleParts.printerOptions = [this](std::size_t index) { return m_printers->Options(index); };
    saleParts.kitchenOutput = [this](const std::string& role) { return KitchenOutput(role); };
    saleParts.kitchenDisplay = [this](const std::vector<TKitchenTicket>& tickets, const transrec& oldOrder,
                                      const transrec& newOrder) {
        return ShowKitchenTickets(tickets, oldOrder, newOrder);
    };
    saleParts.closeProgram = [this] { MDIExitProc(); };
    saleParts.now = [this] { return NetworkNow(); };
    // Records the manager who answered, or an empty name if none did; openDrawer logs that name.
    saleParts.managerPrompt = [this] {
        const std::optional<std::string> manager = GetManPass(*m_users, this);
        m_advancedManager = manager.value_or(std::string());
        return manager.has_value();
    };
    saleParts.openDrawer = [this] { OpenCashDrawer(m_advancedManager); };
    m_saleScreen = Register<TSaleScreen>(std::move(saleParts));
    m_saleScreen->Hooks().reportOrder = [this](std::size_t table) { m_network->Sync().SendOrderThrough(table); };
    THistoryScreenParts historyParts;
    historyParts.flow = m_flow.get();
    historyParts.settings = m_settings.get();
    historyParts.sales = m_sales.get();
    historyParts.menuVersions = m_menuVersions.get();
    historyParts.tables = m_tables.get();
    historyParts.stock = m_stock.get();
    historyParts.renderer = [this]() -> const TReceiptRenderer& { return ReceiptRenderer(); };
    historyParts.printer = [this] { return m_documentPrinter; };
    historyParts.preview = [](const QImage& picture, const std::string& caption) { ShowDocument(picture, caption); };
    historyParts.loadPurchaseOrders = [this] { m_flow->ChangeScreen(TScreenCode::Omn); };
    historyParts.previewOrder = [this](const transrec& order, TOrderKind kind, const std::string& caption) {
        PreviewOrderDocument(order, kind, caption);
    };
    historyParts.printOrder = [this](const transrec& order, TOrderKind kind) { PrintOrderDocument(order, kind); };
    // On a server profile makeASale is left unset.
    if (!m_profile.IsServer())
        historyParts.makeASale = [this] { m_mainScreen->MakeASale(); };
    // A client rewrites the shared sales file only while it holds the server's write token, as
    // a payment appends to it.
    if (m_mode.IsClient) {
        TTerminalSync& sync = m_network->Sync();
        // Does nothing without a server link. Otherwise it asks for the write token and waits
        // modally until it is granted or the link is lost.
        historyParts.holdSalesFile = [&sync] {
            if (!sync.IsClient())
                return;
            sync.RequestWrite();
            ModalWaitUntil([&sync] { return sync.WriteGranted() || !sync.IsClient(); });
        };
        historyParts.releaseSalesFile = [&sync] {
            if (sync.IsClient())
                sync.ReleaseWrite();
        };
    }
    m_historyScreen = Register<THistoryScreen>(std::move(historyParts));
    StyleBackOffice(m_historyScreen->Panel());
    // The listings screen is built on the history screen; its pointer is not kept.
    StyleBackOffice(Register<TTransactionListingsScreen>(*m_flow, *m_historyScreen, this, true)->Panel());

    m_menuEditorScreen = Register<TMenuEditorScreen>(*m_flow, *m_sales, *m_menuVersions, *m_categoryPrinters, *m_stock, this);
    m_menuEditorScreen->Panel()->SetMakeASale([this] { m_mainScreen->MakeASale(); });
    // Only a non-client gets the kitchen modes in the menu editor; a client reads them from the
    // file in KitchenOutput.
    if (!m_mode.IsClient)
        m_menuEditorScreen->Panel()->SetKitchenDisplayModes([this] { return &KitchenDisplayModes(); });
    StyleBackOffice(m_menuEditorScreen->Panel());

    // The host can enable or disable the sale screen's sales menu.
    m_host->SetSalesScreen([this](bool enabled) { m_saleScreen->SetSalesMenuEnabled(enabled); },
                           m_saleScreen->MessageArea());
    // Runs last because the payment uses m_saleScreen, which is set above.
    RegisterPayment();
}

} // namespace zentova
