// The web server thread: one thread watches the listening socket and every connection whose
// request is still arriving; connections with a complete request go to the connection threads,
// which call the provider (one call at a time on the main thread) and write the answer, or hand
// the request to a provider that answers later and write that answer when it comes.
#include "net/http_server.h"

#include "common/exception.h"
#include "common/implicit_sync.h"
#include "common/text_utils.h"
#include "net/http_connection_pool.h"
#include "net/socket_group.h"

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <thread>
#include <map>
#include <vector>

namespace zentova {
namespace {

using TClock = THTTPConnection::TClock;

// The answer to a GET: the page, or the 404 naming the target.
void WriteAnswer(THTTPConnection& connection, const std::string& serverName, const std::string& target, bool found,
                 const std::string& page)
{
    const auto more = TSendMode::MoreFollows;
    connection.WriteLine(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Error", more);
    connection.WriteLine("Server: " + serverName, more);
    connection.WriteLine("Connection: close", more);
    connection.WriteLine("Content-Type: text/html", more);
    connection.WriteLine("", more);
    // The target is the client's own text: escaped, it cannot add markup or script to the page.
    connection.WriteLine(found ? page : "<html><body>Failed to get: " + HTMLEscape(target) + "</body></html>");
    if (!connection.Broken())
        connection.Drop();
}

// An answer without a body: a method not served, a target or body too long.
void WriteRefusal(THTTPConnection& connection, const std::string& serverName, const std::string& status)
{
    const auto more = TSendMode::MoreFollows;
    connection.WriteLine("HTTP/1.1 " + status, more);
    connection.WriteLine("Server: " + serverName, more);
    connection.WriteLine("Connection: close", more);
    connection.WriteLine("");
    if (!connection.Broken())
        connection.Drop();
}

// How often waiting requests are checked for lines whose time is up.
constexpr auto kSweepInterval = std::chrono::milliseconds(50);

// The connections whose request is still being read, watched together on one thread.
class TRequestWatcher {
public:
    TRequestWatcher(TSocket listening, THTTPConnectionPool& pool, THTTPPostTargets postTargets)
        : m_listening(listening)
        , m_pool(pool)
        , m_postTargets(std::move(postTargets))
        , m_connectionLimit(ConnectionBudget(THTTPServer::kMaxOpenConnections))
    {
        m_listeningWatched = m_group.Add(m_listening, kListeningTag);
    }

    // Waits at most 10 ms for something to do and does it.
    void Step()
    {
        if (!m_group.Wait(10, m_ready))
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // never spin on a failing wait
        const auto now = TClock::now();
        for (std::uint64_t tag : m_ready) {
            if (tag == kListeningTag)
                AcceptWaiting(now);
            else if (auto found = m_reading.find(tag); found != m_reading.end())
                Read(found, now);
        }
        if (now - m_lastSweep >= kSweepInterval) {
            m_lastSweep = now;
            for (auto entry = m_reading.begin(); entry != m_reading.end();) {
                entry->second.connection->Reader().CheckTime(now);
                entry = entry->second.connection->Reader().Finished() ? HandOver(entry) : std::next(entry);
            }
        }
        if (!m_listeningWatched && now >= m_acceptResume && OpenConnections() < m_connectionLimit)
            m_listeningWatched = m_group.Add(m_listening, kListeningTag);
    }

private:
    // A connection whose request is still arriving, with its peer's address.
    struct TArriving {
        std::unique_ptr<THTTPConnection> connection;
        std::uint32_t address;
    };
    // By tag, which counts up: the oldest first.
    using TReading = std::map<std::uint64_t, TArriving>;

    std::size_t OpenConnections() const { return m_reading.size() + m_pool.Waiting(); }

    void AcceptWaiting(TClock::time_point now)
    {
        for (int round = 0; round < 64; ++round) {
            if (OpenConnections() >= m_connectionLimit) {
                if (m_reading.empty()) {
                    PauseAccepting(now);
                    return;
                }
                // The oldest connection still sending its request makes room for a new one; it
                // is closed unanswered with its socket, which leaves the group.
                Forget(m_reading.begin());
            }
            TSocket socket = SocketAccept(m_listening);
            if (socket == kInvalidSocket) {
                // Out of descriptors (or another failure of the moment): the waiting connections
                // stay in the listen queue instead of making this loop spin.
                if (SocketLastError() != TSocketError::NoPendingConnection)
                    PauseAccepting(now + kAcceptPause);
                return;
            }
            const std::uint32_t address = SocketRemoteIP(socket);
            if (const auto count = m_perAddress.find(address);
                count != m_perAddress.end() && count->second >= THTTPServer::kMaxArrivingPerAddress) {
                SocketClose(socket);
                continue;
            }
            auto connection = std::make_unique<THTTPConnection>(socket, now, m_postTargets);
            std::uint64_t tag = m_nextTag++;
            if (m_group.Add(socket, tag)) {
                m_reading.emplace(tag, TArriving{std::move(connection), address});
                ++m_perAddress[address];
            }
        }
    }

    void PauseAccepting(TClock::time_point resume)
    {
        if (m_listeningWatched)
            m_group.Remove(m_listening);
        m_listeningWatched = false;
        m_acceptResume = resume;
    }

    void Read(TReading::iterator entry, TClock::time_point now)
    {
        entry->second.connection->ReadAvailable(now);
        if (entry->second.connection->Reader().Finished())
            HandOver(entry);
    }

    // A broken connection is closed without an answer; the others are queued for one.
    TReading::iterator HandOver(TReading::iterator entry)
    {
        std::unique_ptr<THTTPConnection> connection = std::move(entry->second.connection);
        m_group.Remove(connection->Socket());
        if (!connection->Broken())
            m_pool.Add(std::move(connection));
        return Forget(entry);
    }

    // Drops the entry, and with it the connection unless it was handed over.
    TReading::iterator Forget(TReading::iterator entry)
    {
        if (const auto count = m_perAddress.find(entry->second.address);
            count != m_perAddress.end() && --count->second == 0)
            m_perAddress.erase(count);
        return m_reading.erase(entry);
    }

    const TSocket m_listening;
    THTTPConnectionPool& m_pool;
    const THTTPPostTargets m_postTargets;
    const std::size_t m_connectionLimit;
    TSocketGroup m_group;
    TReading m_reading;
    std::map<std::uint32_t, std::size_t> m_perAddress;
    std::vector<std::uint64_t> m_ready;
    std::uint64_t m_nextTag = kListeningTag + 1;
    bool m_listeningWatched = false;
    TClock::time_point m_acceptResume{};
    TClock::time_point m_lastSweep = TClock::now();
};

} // namespace

THandleGETThread::THandleGETThread(std::string target, const THTTPPageProvider& provider)
    : m_target(std::move(target))
    , m_provider(provider)
{
}

void THandleGETThread::ExecuteX()
{
    ImplicitSynchronize("", &THandleGETThread::CallProvider, this);
}

void THandleGETThread::CallProvider()
{
    m_result = m_provider(m_target, m_page);
}

THTTPServer::THTTPServer(int& port, TProviderCall providerCall, THTTPPageProvider provider)
    : m_port(port)
    , m_serverName(ProgramServerName())
    , m_providerCall(providerCall)
    , m_provider(std::move(provider))
{
    StartServer();
    port = m_port;
    Resume();
}

THTTPServer::THTTPServer(int& port, THTTPLaterProvider provider, const std::string& version)
    : THTTPServer(
          port,
          THTTPPeerLaterProvider([provider = std::move(provider)](const std::string& target, const std::string&,
                                                                   THTTPReply reply) { provider(target, std::move(reply)); }),
          version)
{
}

THTTPServer::THTTPServer(int& port, THTTPPeerLaterProvider provider, const std::string& version)
    : THTTPServer(
          port,
          THTTPRequestProvider([provider = std::move(provider)](const THTTPRequest& request, THTTPReply reply) {
              provider(request.target, request.peerAddress, std::move(reply));
          }),
          {}, version)
{
}

THTTPServer::THTTPServer(int& port, THTTPRequestProvider provider, THTTPPostTargets postTargets,
                         const std::string& version)
    : m_port(port)
    , m_serverName(ProgramServerName(version))
    , m_providerCall(TProviderCall::OnConnectionThread)
    , m_laterProvider(std::move(provider))
    , m_postTargets(std::move(postTargets))
{
    StartServer();
    port = m_port;
    Resume();
}

THTTPServer::~THTTPServer()
{
    // The body uses the members below, so it must end before they go.
    TerminateInto();
    WaitFor();
    EndServer();
}

void THTTPServer::StartServer()
{
    if (m_listening != kInvalidSocket)
        return;
    TSocket socket = SocketOpen(m_port);
    if (socket == kInvalidSocket || !SocketListen(socket)) {
        if (socket != kInvalidSocket)
            SocketClose(socket);
        throw Exception("Failed to initialize HTTPServer on port: " + std::to_string(m_port));
    }
    m_listening = socket;
    m_port = SocketLocalPort(socket);
}

void THTTPServer::EndServer()
{
    if (m_listening == kInvalidSocket)
        return;
    SocketClose(m_listening);
    m_listening = kInvalidSocket;
}

void THTTPServer::ExecuteX()
{
    // Listening began in the constructor; the socket needs no particular thread, so neither
    // this nor the close at the end waits for the main thread.
    StartServer();
    {
        THTTPConnectionPool pool(kConnectionThreads,
                                 [this](std::shared_ptr<THTTPConnection> connection) { HandleAccept(connection); });
        SetLaterPool(&pool);
        TRequestWatcher watcher(m_listening, pool, m_postTargets);
        while (!Terminated())
            watcher.Step();
        // Requests still arriving are closed with the watcher, those queued with the pool, and
        // those whose page comes later when their reply is dropped.
        SetLaterPool(nullptr);
    }
    EndServer();
}

void THTTPServer::HandleAccept(const std::shared_ptr<THTTPConnection>& connection)
{
    if (connection->Broken())
        return;
    const THTTPRequestReader& request = connection->Reader();
    if (request.TooLong()) {
        WriteRefusal(*connection, m_serverName, "414 URI Too Long");
        return;
    }
    if (request.BodyTooLarge()) {
        WriteRefusal(*connection, m_serverName, "413 Payload Too Large");
        return;
    }
    if (!request.IsGet() && !request.IsPost()) {
        WriteRefusal(*connection, m_serverName, "501 Not Implemented");
        return;
    }
    const std::string target = request.Target();
    if (m_laterProvider) {
        // The connection waits for its page in the reply, not on this thread.
        const std::string peer = SocketRemoteAddress(connection->Socket());
        const THTTPRequest asked{request.IsPost() ? "POST" : "GET", target,        peer.substr(0, peer.find(':')),
                                 request.Header("Origin"),          request.Header("Host"), request.Body()};
        m_laterProvider(asked, LaterReply(connection, target));
        return;
    }
    std::string page;
    const bool found = ProvidePage(target, page);
    WriteAnswer(*connection, m_serverName, target, found, page);
}

THTTPReply THTTPServer::LaterReply(const std::shared_ptr<THTTPConnection>& connection, const std::string& target) const
{
    auto answered = std::make_shared<std::atomic<bool>>(false);
    return [answers = m_laterAnswers, connection, target, name = m_serverName, answered](bool found,
                                                                                         const std::string& page) {
        if (answered->exchange(true))
            return;
        const std::lock_guard lock(answers->lock);
        if (answers->pool)
            answers->pool->Post([=] { WriteAnswer(*connection, name, target, found, page); });
    };
}

void THTTPServer::SetLaterPool(THTTPConnectionPool* pool)
{
    const std::lock_guard lock(m_laterAnswers->lock);
    m_laterAnswers->pool = pool;
}

bool THTTPServer::ProvidePage(const std::string& target, std::string& page)
{
    // A provider called on the connection's thread does its own hand-over and may wait long for
    // its page (a handheld's instance): it runs for each connection at once, so that one waiting
    // request cannot hold up every other browser.
    if (m_providerCall == TProviderCall::OnConnectionThread)
        return m_provider(target, page);
    std::lock_guard lock(m_providerLock);
    THandleGETThread thread(target, m_provider);
    thread.Resume();
    thread.WaitFor();
    page = thread.Page();
    return thread.Result();
}

std::string THTTPServer::ProgramServerName(const std::string& version)
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::string name = RemoveSpecialCharacters(program.stem().string());
    const std::string shown = version.empty() ? QCoreApplication::applicationVersion().toStdString() : version;
    return name + "/" + (shown.empty() ? "1.0" : shown);
}

} // namespace zentova
