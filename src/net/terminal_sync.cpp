// The terminal network's two ends and its reading pass. Messages are applied in the order they
// arrive from each peer; the server reads its clients round robin and relays what it applied.
#include "net/terminal_sync.h"

#include "net/net_set.h"
#include "net/net_set_client.h"
#include "net/net_set_server.h"
#include "sales/tables.h"
#include "stock/stock_table.h"
#include "store/users.h"

#include <algorithm>
#include <iostream>

namespace zentova {

TTerminalSync::TTerminalSync(TSyncParts parts) : m_parts(std::move(parts)) {}

TTerminalSync::~TTerminalSync() = default;

// Builds a listening server. Only when that works does it switch the role to Server and start the
// session's records afresh; a failed start frees the server and leaves the role and the records as
// they were.
bool TTerminalSync::StartServer(int port, const std::string& keyText)
{
    {
        std::lock_guard lock(m_failedLock);
        m_serverFailed = false;
    }
    // A failed send to one client must not stop the others; only a failure to listen counts.
    m_server = std::make_unique<TNetSetServer>(port, keyText, [this](const std::string&) {
        std::lock_guard lock(m_failedLock);
        m_serverFailed = true;
    });
    // The error callback writes this flag under the same lock, so reading it right after
    // construction catches an error reported while the server was being built.
    bool failed = false;
    {
        std::lock_guard lock(m_failedLock);
        failed = m_serverFailed;
    }
    if (failed || !m_server->Listening()) {
        m_server.reset();
        return false;
    }
    m_role = TSyncRole::Server;
    m_writeTokenFree = true;
    m_writeHolder = kInvalidSocket;
    m_writeRequests.clear();
    m_tableOwners.clear();
    m_userTerminals.clear();
    m_knownClients.clear();
    m_packetsSinceService = 0;
    m_messagesApplied = 0;
    return true;
}

void TTerminalSync::StopServer()
{
    if (!m_server)
        return;
    m_server.reset();
    // With the role at None, every later pass of ndread returns at once.
    m_role = TSyncRole::None;
}

int TTerminalSync::ServerPort() const
{
    return m_server ? m_server->Port() : -1;
}

std::size_t TTerminalSync::ClientCount() const
{
    return m_server ? m_server->GetThreadSafeClientList().size() : 0;
}

bool TTerminalSync::ConnectClient(const std::string& host, int port, const std::string& keyText, int attempts)
{
    bool connected = false;
    m_client = std::make_unique<TNetSetClient>(port, host, &connected,
                                               [this](const std::string& text) { ClientFailure(text); }, keyText,
                                               attempts, TNetSetClient::kNoRetryDelay);
    if (!connected) {
        m_client.reset();
        return false;
    }
    m_role = TSyncRole::Client;
    // A new link starts without a grant and not activated, so a browser-ordering client announces
    // itself again until the server activates it.
    m_writeGranted = false;
    m_activated = false;
    return true;
}

void TTerminalSync::RequestStartState()
{
    SendRequestTimeThrough();
    SendRequestAllThrough();
}

void TTerminalSync::DisconnectClient()
{
    m_client.reset();
    if (m_role == TSyncRole::Client)
        m_role = TSyncRole::None;
}

std::vector<TSocket> TTerminalSync::Connections() const
{
    if (IsServer() && m_server)
        return m_server->GetThreadSafeClientList();
    if (IsClient() && m_client && m_client->Connected())
        return {m_client->Socket()};
    return {};
}

// A server first does its housekeeping: queued page requests, expired presence, gone clients and a
// waiting token grant. Messages are then popped and applied one at a time, and on a server each
// one is relayed if it could be read, counted, and followed by another try to grant the token.
void TTerminalSync::ndread()
{
    if (m_role == TSyncRole::None)
        return;
    // This is checked on every pass, so a browser-ordering client keeps announcing itself until
    // HtmlActivate arrives; AnnounceReady limits how often.
    if (IsClient() && m_parts.isHtml && !m_activated)
        AnnounceReady();
    if (IsServer()) {
        if (m_parts.handheld.nextPageRequests)
            for (const auto& [instance, request] : m_parts.handheld.nextPageRequests())
                SendSubmissionThrough(instance, request);
        // Gone clients are handled before the grant, so a token whose holder went away is freed
        // and can go to the next waiting client in this same pass.
        ExpirePresence();
        ForgetGoneClients();
        GrantWaitingRequest();
    }
    const auto start = std::chrono::steady_clock::now();
    // The loop ends at the per-pass limit, at the time budget, when nothing is waiting, or when
    // the role drops to None.
    for (int count = 0; count < m_messagesPerPass && m_role != TSyncRole::None; ++count) {
        // The budget is checked only from the second message on, so every pass applies at least
        // one waiting message; a first message that takes 5 ms against the 4 ms budget is still
        // applied.
        if (count > 0 && std::chrono::steady_clock::now() - start > kPassBudget)
            break;
        TSocket sender = kInvalidSocket;
        std::string message;
        if (IsServer()) {
            message = m_server->PopPacket(sender);
        } else {
            message = m_client->PopPacket();
            // An empty pop on a lost link reports the failure; without a clientError hook
            // ClientFailure throws, which ends the pass.
            if (message.empty() && m_client->Lost())
                ClientFailure(m_client->LostText());
        }
        if (message.empty())
            break;
        const bool read = Apply(message, sender);
        if (IsServer()) {
            // A body the server could not read goes no further than the server.
            if (read)
                Relay(message, sender);
            // Counting and granting follow every popped message, read or not; a ConfirmWrite that
            // was just applied may have freed the token for the next waiting client.
            CountPacket();
            GrantWaitingRequest();
        }
        ++m_messagesApplied;
        if (m_parts.currentScreen && m_parts.reloadTables && m_parts.currentScreen() == TScreenCode::Table)
            m_parts.reloadTables();
    }
}

bool TTerminalSync::Apply(const std::string& message, TSocket sender)
{
    const auto code = MessageCode(message);
    if (!code) {
        Log("network code " + std::to_string(static_cast<std::uint8_t>(message[0])) + " is invalid");
        return false;
    }
    // What only the server may say (end every terminal, hand out pages, overwrite the stock, set
    // the time) is never taken from a client.
    if (IsServer() && IsServerOnly(*code)) {
        Log("network code " + std::to_string(static_cast<int>(*code)) + " from a client refused");
        return false;
    }
    // Codes that end in break count as read even when this role ignores them, so on the server
    // they are relayed if IsRelayed allows.
    switch (*code) {
    case TNetCode::Order: return ApplyOrder(message, sender);
    case TNetCode::UserActive: return ApplyLanActive(message, sender);
    case TNetCode::RequestWrite:
        // On a client a RequestWrite is the server's grant; on the server it is a client asking
        // for the token.
        if (IsClient())
            m_writeGranted = true;
        else
            ApplyWriteRequest(sender);
        break;
    case TNetCode::ConfirmWrite:
        if (IsServer())
            ApplyConfirmWrite(sender);
        break;
    case TNetCode::StockUpdate:
    case TNetCode::StockLine: return ApplyStock(message, *code);
    case TNetCode::RequestAll:
        if (IsServer())
            SendAllThrough(sender);
        break;
    case TNetCode::Unused: Log("network code 6 is invalid"); return false;
    case TNetCode::TransactionCounter:
    case TNetCode::OrderCounter: return ApplyCounter(message, *code);
    case TNetCode::HtmlReady:
        if (IsServer() && m_parts.handheld.acceptInstance)
            m_parts.handheld.acceptInstance(sender);
        break;
    // This is taken whatever the role; on a browser-ordering client it ends the announcements made
    // by AnnounceReady.
    case TNetCode::HtmlActivate: m_activated = true; break;
    case TNetCode::PageRequest:
        if (IsClient() && m_parts.handheld.pageRequest)
            m_parts.handheld.pageRequest(*ReadTextMessage(message, TNetCode::PageRequest));
        break;
    case TNetCode::PageResponse:
        if (IsServer())
            ApplyPageResponse(message, sender);
        break;
    case TNetCode::LogicalTermination:
        if (IsClient())
            ClientFailure(kLogicalTermination);
        break;
    case TNetCode::NetworkPrint:
        if (IsServer())
            ApplyPrint(message);
        break;
    case TNetCode::KitchenCards:
        if (IsServer() && m_parts.kitchenCards)
            m_parts.kitchenCards(*ReadTextMessage(message, TNetCode::KitchenCards));
        break;
    case TNetCode::OpenDrawer:
        if (IsServer() && m_parts.openDrawer)
            m_parts.openDrawer(*ReadTextMessage(message, TNetCode::OpenDrawer));
        break;
    case TNetCode::RequestTime:
        if (IsServer())
            SendTo(sender, WriteNetworkTime(Now()));
        break;
    case TNetCode::NetworkTime:
        if (IsClient())
            if (const auto serverTime = ReadNetworkTime(message))
                m_timeOffset = *serverTime - Now();
        break;
    }
    return true;
}

bool TTerminalSync::ApplyOrder(const std::string& message, TSocket sender)
{
    auto decoded = ReadOrder(message);
    // A missing table list, an undecodable body, or a table index past the list refuses the whole
    // message and changes nothing.
    if (!decoded || !m_parts.tables || decoded->table >= m_parts.tables->Count()) {
        Log("order message of " + std::to_string(message.size()) + " bytes refused");
        return false;
    }
    const std::size_t table = decoded->table;
    // The decoded order replaces the stored one whole, and the owner is read back from what was
    // stored.
    m_parts.tables->EditOrder(table) = std::move(decoded->order);
    const std::int16_t owner = m_parts.tables->Order(table).owner;
    // An owner named in an order is marked as seen now, which keeps ExpirePresence from signing
    // that user out.
    if (owner != kNoOwner && m_parts.users)
        m_parts.users->SetLastSeen(owner, Now());
    if (IsServer()) {
        // The server records which client last sent an owned table, so that ForgetGoneClients can
        // free the table when that client goes.
        if (owner != kNoOwner)
            m_tableOwners[table] = sender;
        else
            m_tableOwners.erase(table);
    }
    return true;
}

bool TTerminalSync::ApplyLanActive(const std::string& message, TSocket sender)
{
    const auto decoded = ReadLanActive(message);
    if (!decoded || !m_parts.users || decoded->user >= m_parts.users->Users().size()) {
        Log("presence message of " + std::to_string(message.size()) + " bytes refused");
        return false;
    }
    m_parts.users->SetSignedIn(decoded->user, decoded->signedIn);
    m_parts.users->SetLastSeen(decoded->user, Now());
    if (IsServer()) {
        // The server remembers which client signed the user in; a sign-out from any client drops
        // that record.
        if (decoded->signedIn)
            m_userTerminals[decoded->user] = sender;
        else
            m_userTerminals.erase(decoded->user);
    }
    return true;
}

bool TTerminalSync::ApplyCounter(const std::string& message, TNetCode code)
{
    const auto difference = ReadCounterChange(message, code);
    if (!difference || !m_parts.tables) {
        Log("counter message of " + std::to_string(message.size()) + " bytes refused");
        return false;
    }
    // Differences add up, so changes made on two terminals at once both count.
    TTables& tables = *m_parts.tables;
    // The difference is added as an unsigned 32-bit value, so a negative one wraps round and
    // subtracts: 100 plus -1 cast to 4294967295 wraps to 99.
    if (code == TNetCode::TransactionCounter)
        tables.SetTransactionCounter(tables.TransactionCounter() + static_cast<std::uint32_t>(*difference));
    else
        tables.SetOrderCounter(tables.OrderCounter() + static_cast<std::uint32_t>(*difference));
    return true;
}

bool TTerminalSync::ApplyStock(const std::string& message, TNetCode code)
{
    // Without a stock table the message counts as unreadable, so the server does not relay it.
    if (!m_parts.stock)
        return false;
    const bool applied = code == TNetCode::StockUpdate ? m_parts.stock->ReadStockUpdate(message)
                                                       : m_parts.stock->ReadStockLine(message);
    if (applied && IsServer())
        m_stockChanged = true;
    return applied;
}

void TTerminalSync::ApplyWriteRequest(TSocket sender)
{
    // The server's own transaction list and inventory screen read the files the token guards.
    if (m_parts.currentScreen) {
        const TScreenCode screen = m_parts.currentScreen();
        // On these screens the request is dropped rather than queued, so no grant is sent for it.
        if (screen == TScreenCode::View || screen == TScreenCode::B)
            return;
    }
    if (std::find(m_writeRequests.begin(), m_writeRequests.end(), sender) == m_writeRequests.end())
        m_writeRequests.push_back(sender);
}

void TTerminalSync::ApplyConfirmWrite(TSocket sender)
{
    // Only the holder gives the token back; another client's 3 would let two write at once.
    if (m_writeTokenFree || sender != m_writeHolder) {
        Log("confirm write from a client that does not hold the token ignored");
        return;
    }
    m_writeTokenFree = true;
    m_writeHolder = kInvalidSocket;
    // The sale just written took its stock; keep the stock file in step with the sales file.
    if (m_stockChanged && m_parts.saveStock) {
        m_stockChanged = false;
        m_parts.saveStock();
    }
}

void TTerminalSync::GrantWaitingRequest()
{
    // Grants go out one at a time in the order asked: the first waiting socket becomes the holder,
    // and the RequestWrite it is sent is its grant.
    if (!m_writeTokenFree || m_writeRequests.empty())
        return;
    const TSocket requester = m_writeRequests.front();
    m_writeRequests.pop_front();
    m_writeTokenFree = false;
    m_writeHolder = requester;
    SendTo(requester, CodeMessage(TNetCode::RequestWrite));
}

void TTerminalSync::ApplyPageResponse(const std::string& message, TSocket sender)
{
    const std::string response = *ReadTextMessage(message, TNetCode::PageResponse);
    if (!m_parts.handheld.pageResponse || !m_parts.handheld.pageResponse(sender, response))
        Log("failed to find active html");
}

void TTerminalSync::ApplyPrint(const std::string& message)
{
    const auto job = ReadPrintJob(message);
    if (!job) {
        Log("network print of " + std::to_string(message.size()) + " bytes refused");
        return;
    }
    if (m_parts.print)
        m_parts.print(*job);
}

void TTerminalSync::Relay(const std::string& message, TSocket sender)
{
    const auto code = MessageCode(message);
    if (!code || !IsRelayed(*code))
        return;
    std::vector<TSocket> others = m_server->GetThreadSafeClientList();
    // The sender is taken out of the list, so a client does not get its own message back.
    others.erase(std::remove(others.begin(), others.end(), sender), others.end());
    m_server->PushPacket(message, others);
}

void TTerminalSync::CountPacket()
{
    // Example with position 3 and maximum 10: the counter goes 1, 2, 3 on the first three messages
    // and back to 0 on the fourth. With position 10 and maximum 10 it only climbs.
    if (m_packetsSinceService < m_speedPosition || (m_speedMaximum > 0 && m_speedPosition >= m_speedMaximum)) {
        // The cap keeps the 8-bit counter at 255 rather than letting it wrap to 0.
        if (m_packetsSinceService < 255)
            ++m_packetsSinceService;
    } else {
        m_packetsSinceService = 0;
    }
}

void TTerminalSync::SetSpeed(int position, int maximum)
{
    m_speedPosition = position;
    m_speedMaximum = maximum;
}

// kPresenceExpiryDays is six minutes in days. An expired user is signed out here, forgotten as a
// terminal's user, and the sign-out is sent to every client.
void TTerminalSync::ExpirePresence()
{
    if (!m_parts.users)
        return;
    const TDateTime now = Now();
    const TUserList& users = m_parts.users->Users();
    for (std::size_t index = 0; index < users.size(); ++index) {
        // Example: a user last seen at 10:00 is still signed in at 10:05 and is signed out by the
        // first pass at or after 10:06.
        if (!users[index].signedIn || now - users[index].lastSeen < kPresenceExpiryDays)
            continue;
        m_parts.users->SetSignedIn(static_cast<int>(index), false);
        m_userTerminals.erase(static_cast<int>(index));
        SendToAll(WriteLanActive(static_cast<int>(index), false));
    }
}

void TTerminalSync::ForgetGoneClients()
{
    // This list is compared with the one kept at the end of the previous pass, so each socket that
    // dropped out is handled once.
    const std::vector<TSocket> list = m_server->GetThreadSafeClientList();
    const std::set<TSocket> current(list.begin(), list.end());
    for (TSocket client : m_knownClients) {
        if (current.count(client))
            continue;
        // A terminal whose connection is gone restarts and can never give back what it held:
        // the token, its waiting request, its open tables and its signed-in users.
        if (!m_writeTokenFree && m_writeHolder == client) {
            m_writeTokenFree = true;
            m_writeHolder = kInvalidSocket;
            Log("write token of a lost client freed");
        }
        m_writeRequests.erase(std::remove(m_writeRequests.begin(), m_writeRequests.end(), client),
                              m_writeRequests.end());
        for (auto it = m_tableOwners.begin(); it != m_tableOwners.end();) {
            if (it->second != client) {
                ++it;
                continue;
            }
            // A record for a table past the current table count is simply dropped.
            if (m_parts.tables && it->first < m_parts.tables->Count()) {
                if (m_parts.lostClientsTable)
                    m_parts.lostClientsTable(it->first);
                // After the hook runs, the owner is cleared and the freed table is sent to every
                // client, so the others see it open.
                m_parts.tables->EditOrder(it->first).owner = kNoOwner;
                SendToAll(WriteOrder(static_cast<std::uint8_t>(it->first), m_parts.tables->Order(it->first)));
            }
            it = m_tableOwners.erase(it);
        }
        for (auto it = m_userTerminals.begin(); it != m_userTerminals.end();) {
            if (it->second != client) {
                ++it;
                continue;
            }
            if (m_parts.users)
                m_parts.users->SetSignedIn(it->first, false);
            SendToAll(WriteLanActive(it->first, false));
            it = m_userTerminals.erase(it);
        }
        if (m_parts.handheld.clientGone)
            m_parts.handheld.clientGone(client);
    }
    // The set is replaced after the sweep, so clients that connected since the last pass count as
    // known from now on.
    m_knownClients = current;
}

void TTerminalSync::AnnounceReady()
{
    if (!m_parts.currentScreen)
        return;
    const TScreenCode screen = m_parts.currentScreen();
    if (screen != TScreenCode::Login && screen != TScreenCode::CDisp)
        return;
    const TDateTime now = Now();
    // kReadyIntervalDays is half a second in days, so announcements go out at most twice a second.
    if (now - m_lastReady < kReadyIntervalDays)
        return;
    SendHtmlReady();
    m_lastReady = now;
}

TDateTime TTerminalSync::NetworkNow() const
{
    return Now() + m_timeOffset;
}

void TTerminalSync::Log(const std::string& text) const
{
    if (m_parts.debugLog)
        m_parts.debugLog(text);
    else
        std::cerr << "zentova: " << text << '\n';
}

void TTerminalSync::ClientFailure(const std::string& text)
{
    // Without a clientError hook the failure is thrown as an ENetError carrying
    // kClientErrorPrefix, and it reaches whoever called ndread.
    if (m_parts.clientError)
        m_parts.clientError(text);
    else
        throw ENetError(kClientErrorPrefix + text);
}

} // namespace zentova
