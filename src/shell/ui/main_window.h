// The main window (Tmfrm): the composition root of the terminal. It owns one object per
// subsystem, runs the start-up sequence, answers the instance messages and wires the screens to
// the domain. Business operations live in the objects it owns.
#pragma once

#include "common/date_time.h"
#include "common/error_reporter.h"
#include "common/screen.h"
#include "common/ui/dialog_host.h"
#include "kitchen/kitchen_display_modes.h"
#include "printing/order_document.h"
#include "shell/data_load_order.h"
#include "shell/fade_speed.h"
#include "shell/module_profile.h"
#include "shell/run_mode.h"
#include "shell/ui/resource_pictures.h"

#include <QColor>
#include <QFont>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

class TAdminBackground;
class TBrowserOrdering;
class THandheldExchange;
class THandheldService;
class TKitchenDisplay;
class TKitchenDisplayModes;
class TKitchenStation;
class TKitchenWeb;
struct TKitchenTicket;
class transrec;
struct THandheldHooks;
class TTerminalHandheldScreens;
class TCategoryPrinters;
class TConfigScreen;
class TDocumentPrinter;
class TPrinters;
class TPrintersScreen;
class TInstanceGuard;
class TDataFolderLock;
class TMenuVersions;
class TPaymentTypes;
class TReceiptRenderer;
class TReceiptRendererCache;
class TReceiptSettingsScreen;
class TVatScreen;
struct TReceiptContext;
struct TPrintRequest;
struct TNetworkPrintJob;
class TSettings;
class TStockPurchases;
class TStockTable;
struct tsupermen;
class TSuppliersScreen;
class TOrderGenScreen;
class TPurchaseOrdersScreen;
class TInventoryVisit;
class TInventoryScreen;
class TMasterFileScreen;
class TRecountScreen;
class TSecurityScreen;
class TSignInPanel;
class THistoryScreen;
class TMenuEditorScreen;
class TSaleScreen;
class TSalePayment;
class TTableScreen;
class TUsersScreen;
class TTables;
class TUsers;
class tsmen;
class TLoadingWindow;
class TLoginScreen;
class TMainScreen;
class TScreenFlow;
class TServerLink;
class TServScreen;
class TTerminalNetwork;
class TShellHost;
class TVoidScreen;
class TMainMenuPanel;
class TMessageEndpoint;
class TUserActivityLog;
class Tpvsfrm;
class TSummaryScreen;
struct TWindowMessage;

// The colours the terminal starts with.
struct TFixedColours {
    QColor Panel{99, 117, 214};
    QColor LightPanel{223, 223, 234};
    QColor Highlight{49, 106, 197};
    QColor SignInBackground{65, 121, 183};
    // Replaced by the colour saved in the settings.
    QColor MainWindow{61, 155, 221};
    QColor Link{33, 93, 198};
    QColor LinkHover{66, 142, 255};
};

// What a test run changes about the terminal; the program uses the defaults.
// How much of the program's error handling a terminal installs.
enum class TErrorHandlingScope {
    None,
    // The unhandled-error handling (ending through Terminate) and the error reporter, for a
    // terminal inside a test process; undone when the main window goes.
    Reporting,
    // Reporting, the handlers of fault signals and uncaught exceptions, and the message hooks
    // of the helpers: the program.
    Process,
};

struct TTerminalHooks {
    TErrorHandlingScope ErrorHandling = TErrorHandlingScope::Process;
    // The last step of the orderly exit and of message 1027; endprogram() when not set.
    std::function<void()> EndProgram;
    // Kills the process after the damaged settings file was put aside, and after an unhandled
    // error was reported; FullTerminate() when not set.
    std::function<void()> Terminate;
    // Starts the program again with the same arguments; RestartApp() when not set.
    std::function<void()> Restart;
    // Runs the power-off command; RunPowerOffCommand when not set.
    std::function<void(const std::vector<std::string>& command)> PowerOff;
    // A client's link to its server; the terminal network's link when not set (a test that sets
    // it to give none starts its client without a server).
    std::function<std::unique_ptr<TServerLink>()> ServerLink;
    // The port of the terminal network; TerminalPort() when not set (0: any free port).
    std::function<int()> NetworkPort;
    // The port of the handheld server; the Network Server settings' port when not set (0: any
    // free port).
    std::function<int()> HandheldPort;
    // Opens an address in the desktop's browser; OpenWithDesktop when not set.
    std::function<void(const std::string& url)> OpenInBrowser;
    // The addresses a handheld can use, for the Network Server screen; the machine's own (its
    // name and interfaces through the resolver) when not set. Called on a worker.
    std::function<std::vector<std::string>()> HandheldAddresses;
};

class Tmfrm : public QWidget {
public:
    Tmfrm(TRunMode mode, TModuleProfile profile, TUserActivityLog& activityLog, TTerminalHooks hooks = {});
    ~Tmfrm() override;

    // Runs the creation sequence. False when this instance is to end (a second instance);
    // errors go out, except in a verification run, which reports failure and ends.
    bool Create();
    // After creation: the start-up timers create the frame window and change to the first screen.
    void StartAfterCreation();

    // The orderly exit; ignored while a modal dialog is open or an exit is already running.
    void MDIExitProc();
    // The orderly exit of a client shell, which powers the computer off once it is accepted.
    void TurnOff();
    // Restores the application and brings it to the front.
    void ActivateApplication();
    // The window is enabled, or a number entry or the payment-type prompt waits for a touch.
    bool ReadyForTouch() const;

    // The screen flow (what each screen does is its own class, registered in RegisterScreens).
    bool ChangeScreen(TScreenCode target);
    void SetBack(TScreenCode code);
    bool GoBack();
    bool PromptSave(const std::string& title);
    void Interchange(QWidget* panel, const std::string& title);
    void CreateSecWindow(const std::string& title, QWidget* cancelArea);
    void FreeSecWindow();
    void Blend(TBlendDirection direction, QWidget* window = nullptr);
    void Defocus();
    TScreenFlow& Flow() const { return *m_flow; }
    TShellHost& Host() const { return *m_host; }
    TMainScreen& MainScreen() const { return *m_mainScreen; }
    TConfigScreen& ConfigScreen() const { return *m_configScreen; }
    TLoginScreen& LoginScreen() const { return *m_loginScreen; }
    TVoidScreen& VoidScreen() const { return *m_voidScreen; }
    TTableScreen& TableScreen() const { return *m_tableScreen; }
    TUsersScreen& UsersScreen() const { return *m_usersScreen; }
    TSecurityScreen& SecurityScreen() const { return *m_securityScreen; }
    TSignInPanel& SignInPanel() const { return *m_signInPanel; }
    TVatScreen& VatScreen() const { return *m_vatScreen; }
    TReceiptSettingsScreen& ReceiptSettingsScreen() const { return *m_receiptSettingsScreen; }
    TSaleScreen& SaleScreen() const { return *m_saleScreen; }
    THistoryScreen& HistoryScreen() const { return *m_historyScreen; }
    TMenuEditorScreen& MenuEditorScreen() const { return *m_menuEditorScreen; }
    TInventoryScreen& InventoryScreen() const { return *m_inventoryScreen; }
    TMasterFileScreen& MasterFileScreen() const { return *m_masterFileScreen; }
    TRecountScreen& RecountScreen() const { return *m_recountScreen; }
    TSuppliersScreen& SuppliersScreen() const { return *m_suppliersScreen; }
    TOrderGenScreen& OrderGenScreen() const { return *m_orderGenScreen; }
    TPurchaseOrdersScreen& PurchaseOrdersScreen() const { return *m_purchaseOrdersScreen; }
    TAdminBackground& AdminBackground() const { return *m_background; }
    // The discount and the payment of the sale screen.
    TSalePayment& Payment() const { return *m_payment; }

    // The terminal's business state, one object per subsystem.
    TSettings& Settings() const { return *m_settings; }
    tsmen& Sales() const { return *m_sales; }
    TMenuVersions& MenuVersions() const { return *m_menuVersions; }
    TCategoryPrinters& CategoryPrinters() const { return *m_categoryPrinters; }
    // The kitchen display of this terminal (server or standalone) and where each role's tickets
    // go; read from the data folder at first use.
    TKitchenStation& Kitchen();
    TKitchenDisplay& KitchenDisplay();
    TKitchenDisplayModes& KitchenDisplayModes();
    // The kitchen display's pages, served by the handheld server while it runs and otherwise by
    // a web server of their own on the handheld port (see UpdateKitchenPages).
    TKitchenWeb& KitchenWeb();
    // Tells the displays waiting on the web server what changed.
    void PublishKitchenDisplay();
    // A server or standalone terminal serves the kitchen pages while a role is displayed or a
    // card is open: on the handheld server when that runs, otherwise on a web server of their
    // own on the port the Network Server screen sets (TKitchenStation::UpdatePages).
    void UpdateKitchenPages();
    // The port the kitchen pages are served on; 0 while there are none.
    int KitchenPagesPort() const;
    TTables& Tables() const { return *m_tables; }
    TUsers& Users() const { return *m_users; }
    TStockTable& Stock() const { return *m_stock; }
    // The stock purchase records; their counter is the last number stored in "SPT".
    TStockPurchases& StockPurchases() const { return *m_stockPurchases; }
    // The suppliers and the store's details ("SDF").
    tsupermen& Suppliers() const { return *m_supermen; }
    TPaymentTypes& PaymentTypes() const { return *m_paymentTypes; }
    // The terminal network: the server's while its screen is open, a client's for its whole run.
    TTerminalNetwork& Network() const { return *m_network; }
    TServScreen& ServScreen() const { return *m_serverScreen; }
    // The local time plus the offset to the server's clock.
    TDateTime NetworkNow() const;
    // The renderer of receipts, tickets and order lists in the receipt font of the settings.
    const TReceiptRenderer& ReceiptRenderer() const;
    // What a receipt of the loaded menu is rendered with.
    TReceiptContext ReceiptContext() const;
    TPrinters& Printers() const { return *m_printers; }
    TPrintersScreen& PrintersScreen() const { return *m_printersScreen; }
    TSummaryScreen& SummaryScreen() const { return *m_summaryScreen; }
    // The documents of purchase orders and goods-received notes: what they are drawn with, their
    // previews (titled `caption`) and their printing on the "Order" printer.
    TOrderContext OrderContext() const;
    void PreviewOrderDocument(const transrec& order, TOrderKind kind, const std::string& caption) const;
    void PrintOrderDocument(const transrec& order, TOrderKind kind) const;
    // Where documents and tickets are printed: the printers, unless a test put another there.
    TDocumentPrinter* DocumentPrinter() const { return m_documentPrinter; }
    void SetDocumentPrinter(TDocumentPrinter* printer) { m_documentPrinter = printer; }
    // The "Open Drawer" advanced function, granted by the manager: logged, then the drawer's
    // pulse to the receipt printer (the staff are told when that printer has no drawer port).
    void OpenCashDrawer(const std::string& manager);

    const TRunMode& Mode() const { return m_mode; }
    const TModuleProfile& Profile() const { return m_profile; }
    TUserActivityLog& ActivityLog() { return m_activityLog; }
    TDataLoadOrder& LoadOrder() { return m_loadOrder; }
    const TFixedColours& Colours() const { return m_colours; }
    const QFont& ReceiptFont() const { return m_receiptFont; }
    const TFadeSpeed& FadeSpeed() const { return m_fadeSpeed; }
    TLoadingWindow* LoadingWindow() const { return m_loadingWindow; }
    Tpvsfrm* FrameWindow() const { return m_frameWindow; }
    TMainMenuPanel* MainMenu() const { return m_mainMenu; }
    TScreenCode FirstScreen() const { return m_firstScreen; }
    std::string Handle() const;
    const std::string& ReportTemplatePath() const { return m_reportTemplatePath; }

    // The browser-ordering instance's pages (none on other terminals).
    TBrowserOrdering* BrowserOrdering() const { return m_browserOrdering.get(); }
    // A page request from the server (message 11, code byte first): answered on the main
    // thread; the key and page go to the page sender.
    void HandlePageRequest(const std::string& message);
    // Where pages go: the terminal network connects its message 12 here.
    // The handheld server's port while it runs on this server terminal; 0 otherwise.
    int HandheldServerPort() const;
    void SetPageSender(std::function<void(const std::string& keyAndPage)> sender) { m_pageSender = std::move(sender); }

private:
    // The creation steps, in order.
    void InstallErrorHandling();
    bool CheckSingleInstance();
    bool TakeDataFolder();
    void PrepareFolders();
    void CheckRes();
    void OpenResources();
    void CopyReportTemplate();
    void SetupLocale();
    void BuildMainMenu();
    void PlugLoaders();
    void CreateSalesObjects();
    // Tells the staff about data the program had to leave out or bring into range.
    void Notice(const std::string& text) const;
    void PlugSalesLoaders();
    // Server: settles a part payment that a lost client was making at `table` and tells the staff.
    void SettleLostPartPayment(std::size_t table);
    // What the lines of a table still cost, for the staff: the items and the amount to pay.
    std::string OwedText(std::size_t table, const TOrderLines& lines) const;
    // Takes up the store's currency symbol and shows it on every keypad.
    void ApplyCurrencySymbol();
    void RegisterSalesScreens();
    void RegisterPayment();
    void RegisterBackup();
    void RegisterUserScreens();
    void PlugPrinters();
    void RegisterPrinterScreens();
    void RegisterStockScreens();
    void RegisterSupplierScreens();
    void RegisterReportScreens();
    void RegisterHandheldScreens();
    // Where the handheld server meets the terminal network (both ends).
    THandheldHooks HandheldHooks();
    // The server terminal's handheld server, run with the Network Server screen.
    // On the port (0: any free one), set to the port bound; false when it cannot be used.
    bool StartHandheldServer(int& port);
    void StopHandheldServer();
    // The bound on handhelds served at once (the Network Server screen's box).
    void SetHandheldLimit(int limit);
    THandheldService& HandheldService();
    // Where a role's tickets go; a client reads the server's setting afresh from the shared data
    // folder each time.
    TKitchenOutput KitchenOutput(const std::string& role);
    // Puts the cards of a leave of the sale screen on the display (a client sends them to the
    // server's), made from the order before and after it; false when they could not be kept
    // (reported), so that they print.
    bool ShowKitchenTickets(const std::vector<TKitchenTicket>& tickets, const transrec& oldOrder,
                            const transrec& newOrder);
    // Server: the cards a client sent (message 18).
    void TakeKitchenCards(const std::string& cards);
    void CreateNetwork();
    void RegisterNetwork();
    int NetworkPort() const;
    std::string NetworkKey() const;
    std::unique_ptr<TServerLink> MakeServerLink();
    // A client's print, sent to the server; the server prints what a client sent.
    void SendNetworkPrint(const TPrintRequest& request);
    void SendNetworkDrawer(const std::string& printerName);
    void PrintNetworkJob(const TNetworkPrintJob& job);
    void CreateAdminBackground();
    void LoadData();
    void ShowVersion();
    void StartUpdateCheck();
    bool ConnectToServer();
    void CreateScreenFlow();
    void RegisterScreens();
    // Registers a screen made of the arguments; any main-window file may add its screens.
    template <class T, class... Args>
    T* Register(Args&&... args)
    {
        auto screen = std::make_unique<T>(std::forward<Args>(args)...);
        T* registered = screen.get();
        AddScreen(std::move(screen));
        return registered;
    }
    void AddScreen(std::unique_ptr<TScreen> screen);
    void StyleBackOffice(QWidget* panel);

    void OnMessage(const TWindowMessage& message);
    void OnFirstTimer();
    void OnSecondTimer();
    void ShowFirstScreen();
    void OpenUpdateLink();
    void FinishExit();
    // Before the program ends: waits for the print workers (at most kExitPrintWait).
    void FinishPrinting();
    void HideAllWindows();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing the sales window is the orderly exit, as closing the back-office frame is.
    void closeEvent(QCloseEvent* event) override;

    TRunMode m_mode;
    TModuleProfile m_profile;
    TUserActivityLog& m_activityLog;
    TTerminalHooks m_hooks;
    // The reporter that was in place before this terminal installed its own.
    std::optional<TErrorReporter> m_previousReporter;
    std::unique_ptr<TMessageEndpoint> m_endpoint;
    std::unique_ptr<TInstanceGuard> m_guard;
    // The lock of a server or standalone terminal on its data folder, held for its life.
    std::unique_ptr<TDataFolderLock> m_folderLock;
    // Held while the display size is read or changed.
    std::mutex m_resolutionLock;
    TResourcePictures m_pictures;
    std::map<std::string, QImage> m_screenPictures;
    TDataLoadOrder m_loadOrder;
    TFadeSpeed m_fadeSpeed;
    TFixedColours m_colours;
    QFont m_receiptFont;
    std::string m_reportTemplatePath;
    TScreenCode m_firstScreen = TScreenCode::Main;
    std::string m_updateAddress;
    bool m_exitInProgress = false;
    bool m_powerOffRequested = false;
    std::unique_ptr<TServerLink> m_serverLink;

    TLoadingWindow* m_loadingWindow = nullptr;
    Tpvsfrm* m_frameWindow = nullptr;
    TMainMenuPanel* m_mainMenu = nullptr;
    QTimer m_firstTimer;
    QTimer m_secondTimer;
    QTimer m_hideTimer;

    std::unique_ptr<TScreenFlow> m_flow;
    std::unique_ptr<TShellHost> m_host;
    std::unique_ptr<TAdminBackground> m_background;
    TMainScreen* m_mainScreen = nullptr;
    TConfigScreen* m_configScreen = nullptr;
    TLoginScreen* m_loginScreen = nullptr;
    TVoidScreen* m_voidScreen = nullptr;
    TTableScreen* m_tableScreen = nullptr;
    TUsersScreen* m_usersScreen = nullptr;
    TSecurityScreen* m_securityScreen = nullptr;
    TSignInPanel* m_signInPanel = nullptr;
    TVatScreen* m_vatScreen = nullptr;
    TReceiptSettingsScreen* m_receiptSettingsScreen = nullptr;
    TSaleScreen* m_saleScreen = nullptr;
    THistoryScreen* m_historyScreen = nullptr;
    TMenuEditorScreen* m_menuEditorScreen = nullptr;
    TInventoryScreen* m_inventoryScreen = nullptr;
    TMasterFileScreen* m_masterFileScreen = nullptr;
    TRecountScreen* m_recountScreen = nullptr;
    TSuppliersScreen* m_suppliersScreen = nullptr;
    TOrderGenScreen* m_orderGenScreen = nullptr;
    TPurchaseOrdersScreen* m_purchaseOrdersScreen = nullptr;

    std::unique_ptr<TSettings> m_settings;
    std::unique_ptr<tsmen> m_sales;
    std::unique_ptr<TCategoryPrinters> m_categoryPrinters;
    std::unique_ptr<TMenuVersions> m_menuVersions;
    std::unique_ptr<TTables> m_tables;
    std::unique_ptr<TUsers> m_users;
    std::unique_ptr<TStockTable> m_stock;
    std::unique_ptr<TStockPurchases> m_stockPurchases;
    std::unique_ptr<tsupermen> m_supermen;
    // What the inventory screens share during a visit.
    std::unique_ptr<TInventoryVisit> m_inventoryVisit;
    std::unique_ptr<TPaymentTypes> m_paymentTypes;
    std::unique_ptr<TReceiptRendererCache> m_receiptRenderers;
    // Refers to the settings and the category printers, so it goes before them.
    std::unique_ptr<TPrinters> m_printers;
    TPrintersScreen* m_printersScreen = nullptr;
    TSummaryScreen* m_summaryScreen = nullptr;
    TDocumentPrinter* m_documentPrinter = nullptr;
    // The manager who granted the sale screen's advanced functions last.
    std::string m_advancedManager;
    std::unique_ptr<TSalePayment> m_payment;
    std::unique_ptr<TTerminalHandheldScreens> m_handheldScreens;
    std::unique_ptr<TBrowserOrdering> m_browserOrdering;
    std::function<void(const std::string&)> m_pageSender;
    // Refers to the tables, users, stock and printers, so it goes before them.
    std::unique_ptr<TTerminalNetwork> m_network;
    TServScreen* m_serverScreen = nullptr;
    // Sends through the network, so it goes before it.
    // Before the handheld service, whose web server answers through its pages, so it is freed
    // after.
    std::unique_ptr<TKitchenStation> m_kitchen;
    std::unique_ptr<THandheldExchange> m_handheldExchange;
    std::unique_ptr<THandheldService> m_handheldService;
};

} // namespace zentova
