// Keeping the terminals' shared state in step: the server and client ends of the terminal
// network, the senders of every message, and one reading pass (ndread) that applies what arrived
// to the orders, users, stock and counters and relays it to the other clients. Everything here
// runs on the main thread; the reader thread (network_reader.h) only paces the passes.
#pragma once

#include "common/date_time.h"
#include "common/screen_code.h"
#include "net/socket_layer.h"
#include "net/sync_messages.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zentova {

class TNetSetClient;
class TNetSetServer;
class TStockTable;
class TTables;
class TUsers;

// The text of the exception a client raises for every failure of its link.
inline constexpr const char* kClientErrorPrefix = "Zentova Network Client Error: ";
inline constexpr const char* kLogicalTermination = "Logical server termination.";
// A signed-in user the network has not spoken of for this long is signed out by the server.
inline constexpr double kPresenceExpiryDays = 6.0 / (24 * 60);

// Where the handheld server (browser ordering) meets the terminal network. The server side
// accepts browser-ordering instances, hands them page requests and takes their responses; the
// client side is the instance itself. Each hook is optional; without them the messages are
// carried and decoded but nobody acts on them.
struct THandheldHooks {
    // Server: message 9 came from this client, a browser-ordering instance that is ready. The
    // handheld server decides whether it serves a browser now and then answers it with 10
    // (SendActivateHTMLThrough); an instance nobody waits for stays unanswered and asks again.
    std::function<void(TSocket instance)> acceptInstance;
    // Server: the queued page requests to send in this pass (at most one per instance), taken
    // once per pass.
    std::function<std::vector<std::pair<TSocket, std::string>>()> nextPageRequests;
    // Server: a page response (message 12); false when the socket is no browser-ordering
    // instance, and the response is dropped.
    std::function<bool(TSocket instance, const std::string& response)> pageResponse;
    // Server: a client went away (an instance among them).
    std::function<void(TSocket client)> clientGone;
    // Client (browser-ordering instance): a page request (message 11) to answer.
    std::function<void(const std::string& request)> pageRequest;
};

// The business objects and screens the network acts on; the shell connects them.
struct TSyncParts {
    TTables* tables = nullptr;
    TUsers* users = nullptr;
    TStockTable* stock = nullptr;
    std::function<TScreenCode()> currentScreen;
    // Redraws the table-selection screen (after every message while it shows).
    std::function<void()> reloadTables;
    // Server: prints a client's job as a local print.
    std::function<void(const TNetworkPrintJob& job)> print;
    // Server: puts a client's kitchen display cards (the text of message 18) on its display.
    std::function<void(const std::string& cards)> kitchenCards;
    // Server: sends the drawer pulse to the printer a client named (message 19).
    std::function<void(const std::string& printerName)> openDrawer;
    // Server: writes the stock file.
    std::function<void()> saveStock;
    // Server: a lost client had this table open; called before the table is freed and sent to
    // the others, so that a part of its bill that the client was paying is settled first.
    std::function<void(std::size_t table)> lostClientsTable;
    // Client: a failure of the link; raises (the client restarts).
    std::function<void(const std::string& text)> clientError;
    // The debug log; standard error when not set.
    std::function<void(const std::string& text)> debugLog;
    // A browser-ordering instance ("client html").
    bool isHtml = false;
    THandheldHooks handheld;
};

enum class TSyncRole { None, Server, Client };

class TTerminalSync {
public:
    // At most this many messages are applied in one pass, and no more once this much time has
    // passed, so the main thread keeps serving its screens during a burst.
    static constexpr int kMaxMessagesPerPass = 64;
    // Fewer per pass (1: one message per pass, as a bare reader would) to compare with.
    void SetMessagesPerPass(int count) { m_messagesPerPass = count; }
    static constexpr std::chrono::milliseconds kPassBudget{4};
    // How often a browser-ordering instance announces itself until it is accepted.
    static constexpr double kReadyIntervalDays = 0.5 / 86400;

    explicit TTerminalSync(TSyncParts parts);
    ~TTerminalSync();
    TTerminalSync(const TTerminalSync&) = delete;
    TTerminalSync& operator=(const TTerminalSync&) = delete;

    // Server: listens on `port` (0 picks one, see ServerPort). False when the port cannot be
    // opened; the server is then freed again.
    bool StartServer(int port, const std::string& keyText);
    // Server: drops the connections (the reader's last pass has told the clients, see
    // SendLogicalTerminations).
    void StopServer();
    int ServerPort() const;
    std::size_t ClientCount() const;

    // Client: connects with the attempts given (-1: the transport's default). False when the
    // server cannot be reached.
    bool ConnectClient(const std::string& host, int port, const std::string& keyText, int attempts = -1);
    // Client: asks for the server's time, then for all shared state.
    void RequestStartState();
    void DisconnectClient();

    TSyncRole Role() const { return m_role; }
    bool IsServer() const { return m_role == TSyncRole::Server; }
    // The sockets a pass reads: a server's clients, a client's link to its server; none when
    // not connected.
    std::vector<TSocket> Connections() const;
    bool IsClient() const { return m_role == TSyncRole::Client; }
    // Brings the reader's next pass forward, from any thread: a page request queued for a
    // browser-ordering instance goes out then rather than at the pass after the interval. The
    // reader waits on the descriptor with the connections and clears it before each pass.
    void WakeReader() { m_readerWake.Wake(); }
    TSocket ReaderWakeDescriptor() const { return m_readerWake.Descriptor(); }
    void ClearReaderWake() { m_readerWake.Clear(); }

    // One pass of the reader: applies what arrived and relays it.
    void ndread();
    // Server: message 13 to every client (the reader's last hand-over).
    void SendLogicalTerminations();

    // The senders. On a client they go to the server; on the server to every client.
    void SendOrderThrough(std::size_t table);
    void SendLanActiveThrough(int user);
    void SendRequestWriteThrough();
    void SendConfirmWriteThrough();
    void SendRequestAllThrough();
    void SendRequestTimeThrough();
    void SendStockThrough(const std::string& stockMessage);
    void SendTmaxThrough(std::int32_t difference);
    void SendOmaxThrough(std::int32_t difference);
    void SendPrintDocument(const TNetworkPrintJob& job);
    // Client: the kitchen display cards of its tickets, for the server's display.
    void SendKitchenCards(const std::string& cards);
    void SendOpenDrawer(const std::string& printerName);
    void SendHtmlReady();
    void SendResponseThrough(const std::string& response);
    // Server: a page request to one browser-ordering instance.
    void SendSubmissionThrough(TSocket instance, const std::string& request);
    // Server: message 10 to a browser-ordering instance that now serves a browser.
    void SendActivateHTMLThrough(TSocket instance);
    // Server: message 13 to one client (a browser-ordering instance that is to end).
    void SendTerminationTo(TSocket client);
    // Server: message 0 / 1 / 15 of everything shared, to one client (the answer to 5).
    void SendAllThrough(TSocket client);

    // The write token. Server: free unless a client holds it. Client: the grant has come.
    bool WriteTokenFree() const { return m_writeTokenFree; }
    bool WriteGranted() const { return m_writeGranted; }
    // Client: clears the grant and asks for it; the answer comes in a later pass.
    void RequestWrite();
    // Client: gives the token back.
    void ReleaseWrite();
    // Server: the clients waiting for the token, in the order they asked.
    std::size_t PendingWriteRequests() const { return m_writeRequests.size(); }

    // Local time plus the offset to the server's clock.
    TDateTime NetworkNow() const;
    double NetworkTimeOffset() const { return m_timeOffset; }
    bool Activated() const { return m_activated; }

    // The speed slider's packet counter: every message counts (up to 255) while the counter is
    // below the slider, or always when the slider stands at its maximum; otherwise it returns to 0.
    void SetSpeed(int position, int maximum);
    std::uint8_t PacketsSinceService() const { return m_packetsSinceService; }
    // Messages applied since the server started.
    std::uint64_t MessagesApplied() const { return m_messagesApplied; }

private:
    // Each returns whether the message could be read (and so may be relayed).
    bool Apply(const std::string& message, TSocket sender);
    bool ApplyOrder(const std::string& message, TSocket sender);
    bool ApplyLanActive(const std::string& message, TSocket sender);
    bool ApplyCounter(const std::string& message, TNetCode code);
    bool ApplyStock(const std::string& message, TNetCode code);
    void ApplyWriteRequest(TSocket sender);
    void ApplyConfirmWrite(TSocket sender);
    void ApplyPageResponse(const std::string& message, TSocket sender);
    void ApplyPrint(const std::string& message);
    void Relay(const std::string& message, TSocket sender);
    void CountPacket();
    void GrantWaitingRequest();
    void ExpirePresence();
    void ForgetGoneClients();
    void AnnounceReady();
    void SendToAll(const std::string& message);
    void SendToServer(const std::string& message);
    void SendTo(TSocket client, const std::string& message);
    void Log(const std::string& text) const;
    void ClientFailure(const std::string& text);

    TSyncParts m_parts;
    TSyncRole m_role = TSyncRole::None;
    std::unique_ptr<TNetSetServer> m_server;
    std::unique_ptr<TNetSetClient> m_client;
    std::mutex m_failedLock;
    bool m_serverFailed = false;

    bool m_writeTokenFree = true;
    TSocket m_writeHolder = kInvalidSocket;
    std::deque<TSocket> m_writeRequests;
    // Polled by the payment's worker while it waits for the grant.
    std::atomic<bool> m_writeGranted = false;
    double m_timeOffset = 0;
    bool m_activated = false;
    TDateTime m_lastReady = 0;

    // Server: the tables each client opened and the users it signed in, freed when it goes.
    std::map<std::size_t, TSocket> m_tableOwners;
    std::map<int, TSocket> m_userTerminals;
    std::set<TSocket> m_knownClients;
    bool m_stockChanged = false;

    int m_speedPosition = 0;
    int m_speedMaximum = 0;
    std::uint8_t m_packetsSinceService = 0;
    std::uint64_t m_messagesApplied = 0;
    TSocketWake m_readerWake;
    int m_messagesPerPass = kMaxMessagesPerPass;
};

} // namespace zentova
