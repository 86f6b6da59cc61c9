// The main window's terminal network: what it changes in the tables, users, stock and counters,
// the client's link to its server at start-up, network printing, and the network server screen.
#include "shell/ui/main_window.h"

#include "handheld/handheld_service.h"
#include "kitchen/kitchen_web.h"
#include "net/net_key.h"
#include "net/net_set.h"
#include "net/terminal_network.h"
#include "net/ui/server_screen.h"
#include "printing/print_document.h"
#include "printing/printers.h"
#include "sales/tables.h"
#include "sales/ui/table_screen.h"
#include "shell/programs.h"
#include "shell/screen_flow.h"
#include "shell/server_link.h"
#include "shell/ui/shell_host.h"
#include "common/ui/screen_clock.h"
#include "shell/version_info.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/printer_option_data.h"
#include "store/settings.h"
#include "store/users.h"

#include <QBuffer>
#include <QImage>

#include <iostream>

namespace zentova {

namespace {

// The terminal network as a client's link to its server.
class TNetworkServerLink : public TServerLink {
public:
    // The port and key are fixed when the link is made and are used for every host that Connect
    // tries.
    TNetworkServerLink(TTerminalNetwork& network, int port, std::string key)
        : m_network(network), m_port(port), m_key(std::move(key))
    {
    }

    bool Connect(const std::string& host) override { return m_network.ConnectClient(host, m_port, m_key); }
    // Reports whether the sync is in client mode, not the result of the last Connect.
    bool Connected() const override { return m_network.Sync().IsClient(); }
    void Start() override { m_network.StartClient(); }
    void Stop() override { m_network.StopClient(); }

private:
    TTerminalNetwork& m_network;
    int m_port;
    std::string m_key;
};

// Encodes the picture as BMP bytes in memory; PrintNetworkJob decodes the same format on the
// server.
std::string BitmapBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes.toStdString();
}

} // namespace

// Builds the terminal network from callbacks into this window. It is called at the end of
// CreateSalesObjects, so the tables, users and stock it is given already exist.
void Tmfrm::CreateNetwork()
{
    TSyncParts parts;
    parts.tables = m_tables.get();
    parts.users = m_users.get();
    parts.stock = m_stock.get();
    // The flow may not exist yet when the network asks, so Void is returned until it does.
    parts.currentScreen = [this] { return m_flow ? m_flow->CurrentScreen() : TScreenCode::Void; };
    parts.reloadTables = [this] {
        if (m_tableScreen)
            m_tableScreen->Refresh();
    };
    parts.print = [this](const TNetworkPrintJob& job) { PrintNetworkJob(job); };
    parts.kitchenCards = [this](const std::string& cards) { TakeKitchenCards(cards); };
    parts.openDrawer = [this](const std::string& printerName) { m_printers->OpenCashDrawerOn(printerName); };
    parts.saveStock = [this] { m_stock->SaveStock("SCN"); };
    parts.lostClientsTable = [this](std::size_t table) { SettleLostPartPayment(table); };
    // A client-side network error becomes an ENetError thrown from within the network's own call.
    parts.clientError = [](const std::string& text) { throw ENetError(kClientErrorPrefix + text); };
    parts.debugLog = [](const std::string& text) { std::cerr << "zentova: " << text << '\n'; };
    parts.isHtml = m_mode.IsHTML;
    parts.handheld = HandheldHooks();
    m_network = std::make_unique<TTerminalNetwork>(std::move(parts));

    // What this terminal changes, the others learn: counters only from clients (the server
    // adds what it receives), sign-ins from any networked terminal.
    TTerminalSync& sync = m_network->Sync();
    // Builds, for one send member of the sync, a hook that only a client acts on. Example: a
    // client counter moving from 40 to 43 sends CounterDifference(40, 43) through that member. The
    // sync is captured by reference, so the hooks rely on m_network staying alive.
    const auto counterHook = [this, &sync](void (TTerminalSync::*send)(std::int32_t)) {
        return [this, &sync, send](std::uint32_t oldValue, std::uint32_t newValue) {
            if (m_mode.IsClient)
                (sync.*send)(CounterDifference(oldValue, newValue));
        };
    };
    m_tables->SetCounterHooks(counterHook(&TTerminalSync::SendTmaxThrough), counterHook(&TTerminalSync::SendOmaxThrough));
    m_users->SetSignInHook([this, &sync](const TUserRecord& user) {
        // The user's index is taken by pointer difference, so the record passed must be an element
        // of the users vector itself, not a copy.
        sync.SendLanActiveThrough(static_cast<int>(&user - m_users->Users().data()));
    });
}

void Tmfrm::RegisterNetwork()
{
    TServScreenParts parts;
    parts.flow = m_flow.get();
    parts.network = m_network.get();
    parts.settings = m_settings.get();
    parts.port = [this] { return NetworkPort(); };
    parts.key = [this] { return NetworkKey(); };
    // Saves stock, then settings, and then signs users out.
    parts.saveAfterStop = [this] {
        m_stock->SaveStock("SCN");
        m_settings->SaveCfg();
        m_users->LogoutUsers();
    };
    parts.runMarkerPath = [] { return DynCompat("RUN"); };
    parts.startHandheld = [this](int& port) { return StartHandheldServer(port); };
    parts.stopHandheld = [this] { StopHandheldServer(); };
    parts.handheldLimit = [this](int limit) { SetHandheldLimit(limit); };
    parts.kitchenBumpAddresses = [this](const std::string& text) {
        KitchenWeb().SetBumpAddresses(ParseKitchenBumpAddresses(text));
    };
    // The handheld port is set only when the hook exists; otherwise the part keeps its default.
    // The handheld addresses are passed on as they are.
    if (m_hooks.HandheldPort)
        parts.handheldPort = m_hooks.HandheldPort;
    parts.handheldAddresses = m_hooks.HandheldAddresses;
    // A host hook, when set, takes the place of opening the URL with the desktop.
    parts.openInBrowser = [this](const std::string& url) {
        if (m_hooks.OpenInBrowser)
            m_hooks.OpenInBrowser(url);
        else
            OpenWithDesktop(url);
    };
    m_serverScreen = Register<TServScreen>(std::move(parts), this);
    StyleBackOffice(m_serverScreen->Panel());
    // The clocks of the sign-in, table and sale screens show the time the terminals agree on.
    m_host->Clock().SetTimeSource([this] { return NetworkNow(); });
}

// The host's port hook takes precedence over the terminal port.
int Tmfrm::NetworkPort() const
{
    return m_hooks.NetworkPort ? m_hooks.NetworkPort() : TerminalPort();
}

std::string Tmfrm::NetworkKey() const
{
    // The key depends only on the program's file version.
    return NetKey(ProgramVersionInfo().FileVersion);
}

std::unique_ptr<TServerLink> Tmfrm::MakeServerLink()
{
    // Each link takes the port and key current when it is made.
    return std::make_unique<TNetworkServerLink>(*m_network, NetworkPort(), NetworkKey());
}

TDateTime Tmfrm::NetworkNow() const
{
    return m_network->Sync().NetworkNow();
}

void Tmfrm::SendNetworkPrint(const TPrintRequest& request)
{
    // The picture goes as BMP bytes and the options as serialised text; PrintNetworkJob on the
    // receiving terminal reverses both.
    m_network->Sync().SendPrintDocument({BitmapBytes(request.picture), request.printerName, request.title,
                                         request.options.Serialise(), request.widthCm, request.leftCm,
                                         request.topCm});
}

void Tmfrm::SendNetworkDrawer(const std::string& printerName)
{
    m_network->Sync().SendOpenDrawer(printerName);
}

void Tmfrm::PrintNetworkJob(const TNetworkPrintJob& job)
{
    // Decodes the BMP bytes that BitmapBytes wrote on the sending terminal.
    const QImage picture = QImage::fromData(QByteArray::fromStdString(job.picture), "BMP");
    TPrinterOptionData options;
    try {
        // If this throws, the options keep their default-constructed values.
        options = TPrinterOptionData::Parse(job.options);
    } catch (const Exception&) {
        // A client of another build sent options this one cannot read; the defaults print.
    }
    m_printers->PrintDocument(picture, job.title, job.printerName, options, job.widthCm, job.leftCm, job.topCm);
}

} // namespace zentova
