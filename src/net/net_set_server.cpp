// Message server: accept thread, round-robin reading with the version check, and sending.
#include "net/net_set_server.h"

#include "net/net_packet.h"

#include <algorithm>

namespace zentova {
namespace {

// Holds the client list's lock, for reading or writing, for one scope.
class THeldLock {
public:
    enum class TAccess { Read, Write };
    THeldLock(TMultiReadExclusiveWriteSynchronizer& lock, TAccess access) : m_lock(lock), m_access(access)
    {
        if (m_access == TAccess::Read)
            m_lock.BeginRead();
        else
            m_lock.BeginWrite();
    }
    ~THeldLock()
    {
        if (m_access == TAccess::Read)
            m_lock.EndRead();
        else
            m_lock.EndWrite();
    }
    THeldLock(const THeldLock&) = delete;
    THeldLock& operator=(const THeldLock&) = delete;

private:
    TMultiReadExclusiveWriteSynchronizer& m_lock;
    TAccess m_access;
};

constexpr unsigned kAcceptPollMs = 10;

} // namespace

void TSockThread::ExecuteX()
{
    while (!Terminated()) {
        // When the server holds all the clients it may, new ones wait in the listen queue.
        if (m_server.HasRoomForClient()) {
            const TSocket socket = SocketAccept(m_server.m_listening);
            if (socket != kInvalidSocket)
                m_server.AdoptClient(socket);
        }
        TermSleep(kAcceptPollMs);
    }
}

TNetSetServer::TNetSetServer(int port, const std::string& keyText, TNetErrorHandler errorHandler)
    : TNetSetPushPop(std::move(errorHandler))
{
    if (port < 0) {
        m_null = true;
        return;
    }
    m_listening = SocketOpen(port);
    if (m_listening == kInvalidSocket) {
        HandleLastException();
        return;
    }
    if (!SocketListen(m_listening)) {
        const TSocket failed = m_listening;
        m_listening = kInvalidSocket;
        HandleLastException();
        SocketClose(failed);
        return;
    }
    SetKeyStr(keyText);
    m_clientLimit = ConnectionBudget(kMaxClients);
    m_acceptThread = std::make_unique<TSockThread>(*this);
    m_acceptThread->Resume();
}

TNetSetServer::~TNetSetServer()
{
    if (m_acceptThread) {
        m_acceptThread->Terminate();
        m_acceptThread->WaitFor();
        m_acceptThread.reset();
    }
    for (const auto& client : m_clients)
        SocketClose(client.socket);
    m_clients.clear();
    if (m_listening != kInvalidSocket)
        SocketClose(m_listening);
}

int TNetSetServer::Port() const
{
    return m_listening == kInvalidSocket ? -1 : SocketLocalPort(m_listening);
}

void TNetSetServer::AdoptClient(TSocket socket)
{
    THeldLock lock(m_clientLock, THeldLock::TAccess::Write);
    m_clients.push_back(TClient{socket, true, TPendingPacket{}, TClock::now()});
}

bool TNetSetServer::HasRoomForClient()
{
    THeldLock lock(m_clientLock, THeldLock::TAccess::Read);
    return m_clients.size() < m_clientLimit;
}

std::vector<TSocket> TNetSetServer::GetThreadSafeClientList()
{
    std::vector<TSocket> sockets;
    THeldLock lock(m_clientLock, THeldLock::TAccess::Read);
    sockets.reserve(m_clients.size());
    for (const auto& client : m_clients)
        sockets.push_back(client.socket);
    return sockets;
}

TNetSetServer::TClientRead TNetSetServer::ReadClient(TClient& client, std::string& body)
{
    if (client.versionPending)
        return CheckVersion(client);
    switch (ReadPacket(client.socket, client.pending, body, kBodyTimeoutMs)) {
    case TPacketRead::Nothing:
        return TClientRead::Nothing;
    case TPacketRead::Packet:
        break;
    case TPacketRead::Short:
    case TPacketRead::Failed:
    case TPacketRead::Invalid:
        return TClientRead::Failed;
    }
    return TClientRead::Body;
}

// The first packet only proves that the client speaks this version; it is not delivered. Its
// bytes are taken as they arrive, so a client that stops halfway costs this thread nothing, and
// one that has not finished within its time is dropped.
TNetSetServer::TClientRead TNetSetServer::CheckVersion(TClient& client)
{
    std::string body;
    switch (ReadPacket(client.socket, client.pending, body, -1, kMaxVersionPayload)) {
    case TPacketRead::Nothing:
    case TPacketRead::Short: {
        const auto waited = TClock::now() - client.accepted;
        return waited >= std::chrono::milliseconds(kVersionTimeLimitMs) ? TClientRead::Failed : TClientRead::Nothing;
    }
    case TPacketRead::Packet:
        break;
    case TPacketRead::Failed:
    case TPacketRead::Invalid:
        return TClientRead::Failed;
    }
    if (!IsVersionPacketText(body))
        return TClientRead::Failed;
    client.versionPending = false;
    return TClientRead::Nothing;
}

void TNetSetServer::DropClient(std::size_t index)
{
    const TSocket socket = m_clients[index].socket;
    {
        // The caller holds the read lock; the pop lock makes this thread the only one that can
        // be promoting, so the promotion cannot deadlock.
        THeldLock lock(m_clientLock, THeldLock::TAccess::Write);
        m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (!SocketClose(socket))
        nlException();
}

std::string TNetSetServer::PopPacket(TSocket& socket, TPopScope scope)
{
    std::string body;
    if (m_null)
        return body;
    std::lock_guard pop(m_popLock);
    THeldLock lock(m_clientLock, THeldLock::TAccess::Read);
    const std::size_t count = m_clients.size();
    if (count == 0)
        return body;
    std::size_t index = 0;
    if (scope == TPopScope::ThisSocketOnly) {
        const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                        [socket](const TClient& client) { return client.socket == socket; });
        index = static_cast<std::size_t>(found - m_clients.begin());
    } else {
        if (m_cursor >= count)
            m_cursor = 0;
        index = m_cursor;
    }
    // Every client is tried at most once per call, starting at the cursor.
    std::size_t visits = scope == TPopScope::ThisSocketOnly ? 1 : count;
    while (visits > 0 && index < m_clients.size()) {
        --visits;
        const TClientRead outcome = ReadClient(m_clients[index], body);
        if (outcome == TClientRead::Body) {
            socket = m_clients[index].socket;
            break;
        }
        if (outcome == TClientRead::Failed) {
            // The next client moves into this place.
            DropClient(index);
            if (m_clients.empty())
                break;
            index %= m_clients.size();
        } else {
            index = (index + 1) % m_clients.size();
        }
    }
    m_cursor = m_clients.empty() ? 0 : (m_cursor + 1) % m_clients.size();
    return body;
}

bool TNetSetServer::PushPacket(const std::string& body, TSocket socket)
{
    return m_null || SendPacket(socket, body);
}

} // namespace zentova
