// Message server: the network thread (accepting, version checks, queued writes), round-robin
// reading on the caller's thread, and queueing sends.
#include "net/net_set_server.h"

#include "net/net_packet.h"
#include "net/socket_group.h"

#include <algorithm>
#include <cerrno>
#include <map>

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

using TClock = std::chrono::steady_clock;

// Tags in the network thread's group: the listening socket, the send wake, connections before
// their version check (counted up), and clients waiting for room (their socket with a mark).
constexpr std::uint64_t kWakeTag = kListeningTag + 1;
constexpr std::uint64_t kOutputMark = std::uint64_t{1} << 40;
// How long the network thread sleeps at most, so that handshakes' times are checked.
constexpr int kNetworkStepMs = 50;
// At most this much is written to one connection at a time, so that the send lock is never held
// for long.
constexpr std::size_t kWriteChunk = 256 * 1024;
// Counted with every queued packet, so that a flood of tiny ones is bounded too.
constexpr std::size_t kPacketOverhead = 64;

// A connection before its version check, read on the network thread only.
struct THandshake {
    TSocket socket;
    std::uint32_t address;
    TClock::time_point accepted;
    TPendingPacket pending;
};

// The network thread's connections before their version check, and accepting.
class TNetSetServerHandshakes {
public:
    TNetSetServerHandshakes(TSocketGroup& group, TSocket listening) : m_group(group), m_listening(listening)
    {
        m_listeningWatched = m_group.Add(m_listening, kListeningTag);
    }
    ~TNetSetServerHandshakes()
    {
        for (auto& [tag, handshake] : m_waiting)
            SocketClose(handshake.socket);
    }
    TNetSetServerHandshakes(const TNetSetServerHandshakes&) = delete;
    TNetSetServerHandshakes& operator=(const TNetSetServerHandshakes&) = delete;

    // Takes the waiting connections; `room` tells how many more clients may be held.
    void Accept(std::size_t room, TClock::time_point now)
    {
        for (int round = 0; round < 64; ++round) {
            const TSocket socket = SocketAccept(m_listening);
            if (socket == kInvalidSocket) {
                // Out of descriptors (or another failure of the moment): the waiting connections
                // stay in the listen queue instead of making this loop spin.
                if (SocketLastError() != TSocketError::NoPendingConnection) {
                    if (m_listeningWatched)
                        m_group.Remove(m_listening);
                    m_listeningWatched = false;
                    m_acceptResume = now + kAcceptPause;
                }
                return;
            }
            const std::uint32_t address = SocketRemoteIP(socket);
            if (m_waiting.size() >= room || m_perAddress[address] >= TNetSetServer::kMaxHandshakesPerAddress) {
                SocketClose(socket);
                continue;
            }
            if (m_waiting.size() >= TNetSetServer::kMaxHandshakes)
                Close(m_waiting.begin()); // the oldest
            const std::uint64_t tag = m_nextTag++;
            if (!m_group.Add(socket, tag)) {
                SocketClose(socket);
                continue;
            }
            m_waiting.emplace(tag, THandshake{socket, address, now, TPendingPacket{}});
            ++m_perAddress[address];
        }
    }

    // Reads a connection's version packet as far as it has arrived: the socket when it passed
    // (no longer watched here), kInvalidSocket while it has not (or when it failed and was closed).
    TSocket Read(std::uint64_t tag, TNetSetServer& server)
    {
        const auto found = m_waiting.find(tag);
        if (found == m_waiting.end())
            return kInvalidSocket;
        THandshake& handshake = found->second;
        std::string body;
        switch (server.ReadPacket(handshake.socket, handshake.pending, body, -1, TNetSetServer::kMaxVersionPayload)) {
        case TPacketRead::Nothing:
        case TPacketRead::Short:
            return kInvalidSocket;
        case TPacketRead::Packet:
            if (IsVersionPacketText(body)) {
                const TSocket socket = handshake.socket;
                m_group.Remove(socket);
                Forget(found);
                return socket;
            }
            break;
        case TPacketRead::Failed:
        case TPacketRead::Invalid:
            break;
        }
        Close(found);
        return kInvalidSocket;
    }

    // Closes the connections whose time is up, and watches the listening socket again after a pause.
    void CheckTime(TClock::time_point now)
    {
        for (auto entry = m_waiting.begin(); entry != m_waiting.end();) {
            const auto waited = now - entry->second.accepted;
            const bool silent = !entry->second.pending.Started() &&
                                waited >= std::chrono::milliseconds(TNetSetServer::kFirstBytesTimeMs);
            if (silent || waited >= std::chrono::milliseconds(TNetSetServer::kVersionTimeLimitMs))
                entry = Close(entry);
            else
                ++entry;
        }
        if (!m_listeningWatched && now >= m_acceptResume)
            m_listeningWatched = m_group.Add(m_listening, kListeningTag);
    }

private:
    using TWaiting = std::map<std::uint64_t, THandshake>; // by tag, so the oldest is first

    TWaiting::iterator Close(TWaiting::iterator entry)
    {
        SocketClose(entry->second.socket); // leaves the group with it
        return Forget(entry);
    }
    TWaiting::iterator Forget(TWaiting::iterator entry)
    {
        const auto count = m_perAddress.find(entry->second.address);
        if (count != m_perAddress.end() && --count->second == 0)
            m_perAddress.erase(count);
        return m_waiting.erase(entry);
    }

    TSocketGroup& m_group;
    const TSocket m_listening;
    TWaiting m_waiting;
    std::map<std::uint32_t, std::size_t> m_perAddress;
    std::uint64_t m_nextTag = kWakeTag + 1;
    bool m_listeningWatched = false;
    TClock::time_point m_acceptResume{};
};

} // namespace

void TSockThread::ExecuteX()
{
    m_server.RunNetwork(*this);
}

void TNetSetServer::RunNetwork(TSockThread& thread)
{
    TSocketGroup group;
    TNetSetServerHandshakes handshakes(group, m_listening);
    group.Add(m_sendWake.Descriptor(), kWakeTag);
    std::vector<std::uint64_t> ready;
    while (!thread.Terminated()) {
        if (!group.Wait(kNetworkStepMs, ready))
            thread.TermSleep(10); // never spin on a failing wait
        const auto now = TClock::now();
        for (std::uint64_t tag : ready) {
            if (tag == kListeningTag) {
                const std::size_t clients = ClientCount();
                handshakes.Accept(m_clientLimit > clients ? m_clientLimit - clients : 0, now);
            } else if (tag == kWakeTag) {
                m_sendWake.Clear();
            } else if (tag < kOutputMark) {
                if (const TSocket socket = handshakes.Read(tag, *this); socket != kInvalidSocket)
                    AdoptClient(socket);
            }
            // A client with room for its output is written to below, with all the others.
        }
        handshakes.CheckTime(now);

        std::lock_guard lock(m_sendLock);
        for (auto& [socket, outgoing] : m_outgoing) {
            while (!outgoing.failed && !outgoing.packets.empty()) {
                const std::string& packet = *outgoing.packets.front();
                const std::size_t count = std::min(kWriteChunk, packet.size() - outgoing.offset);
                const int written = SocketWrite(socket, packet.data() + outgoing.offset, static_cast<int>(count));
                if (written < 0) {
                    outgoing.failed = true;
                    break;
                }
                if (written == 0)
                    break;
                outgoing.offset += static_cast<std::size_t>(written);
                if (outgoing.offset == packet.size()) {
                    outgoing.bytes -= packet.size() + kPacketOverhead;
                    outgoing.packets.pop_front();
                    outgoing.offset = 0;
                }
            }
            if (outgoing.failed) {
                outgoing.packets.clear();
                outgoing.bytes = 0;
                outgoing.offset = 0;
            }
            const bool waiting = !outgoing.packets.empty();
            if (waiting && !outgoing.watched)
                outgoing.watched = group.Add(socket, kOutputMark | static_cast<std::uint64_t>(socket),
                                             TSocketGroup::TWatch::Output);
            else if (!waiting && outgoing.watched)
                outgoing.watched = !group.Remove(socket);
        }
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
    // The last messages (a logical termination) go out as far as each peer takes them now.
    for (auto& [socket, outgoing] : m_outgoing) {
        for (const auto& packet : outgoing.packets) {
            const int written = SocketWrite(socket, packet->data() + outgoing.offset,
                                            static_cast<int>(packet->size() - outgoing.offset));
            if (written != static_cast<int>(packet->size() - outgoing.offset))
                break;
            outgoing.offset = 0;
        }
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
    // Its queue exists before it is a client, so nothing sent to it can miss it.
    {
        std::lock_guard lock(m_sendLock);
        m_outgoing[socket] = TOutgoing{};
    }
    THeldLock lock(m_clientLock, THeldLock::TAccess::Write);
    m_clients.push_back(TClient{socket, TPendingPacket{}});
}

std::size_t TNetSetServer::ClientCount()
{
    THeldLock lock(m_clientLock, THeldLock::TAccess::Read);
    return m_clients.size();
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

std::size_t TNetSetServer::QueuedBytes(TSocket socket)
{
    std::lock_guard lock(m_sendLock);
    const auto found = m_outgoing.find(socket);
    return found == m_outgoing.end() ? 0 : found->second.bytes;
}

TNetSetServer::TClientRead TNetSetServer::ReadClient(TClient& client, std::string& body)
{
    switch (ReadPacket(client.socket, client.pending, body, -1)) {
    case TPacketRead::Nothing:
    case TPacketRead::Short: {
        // A packet that has begun must be complete within its time; until then it is kept.
        const bool stalled = client.pending.Started() &&
                             TClock::now() - client.pending.started >= std::chrono::milliseconds(kBodyTimeoutMs);
        return stalled ? TClientRead::Failed : TClientRead::Nothing;
    }
    case TPacketRead::Packet:
        return TClientRead::Body;
    case TPacketRead::Failed:
    case TPacketRead::Invalid:
        break;
    }
    return TClientRead::Failed;
}

// The caller holds the pop lock and the client lock as reader.
void TNetSetServer::DropFailedClients()
{
    std::vector<TSocket> failed;
    {
        std::lock_guard lock(m_sendLock);
        for (const auto& [socket, outgoing] : m_outgoing)
            if (outgoing.failed)
                failed.push_back(socket);
    }
    for (TSocket socket : failed) {
        const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                        [socket](const TClient& client) { return client.socket == socket; });
        if (found != m_clients.end())
            DropClient(static_cast<std::size_t>(found - m_clients.begin()));
    }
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
    std::lock_guard lock(m_sendLock);
    m_outgoing.erase(socket);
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
    DropFailedClients();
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

bool TNetSetServer::Enqueue(const std::shared_ptr<const std::string>& packet, TSocket socket)
{
    std::lock_guard lock(m_sendLock);
    const auto found = m_outgoing.find(socket);
    if (found == m_outgoing.end())
        return SocketFailWithSystemError(EBADF);
    TOutgoing& outgoing = found->second;
    if (outgoing.failed)
        return SocketFailWithSystemError(ECONNRESET);
    const std::size_t size = packet->size() + kPacketOverhead;
    if (outgoing.bytes + size > kMaxQueuedBytes) {
        // A client that does not take what is sent to it is dropped by the next read, like one
        // whose connection is gone; what it was owed is freed now.
        outgoing.failed = true;
        outgoing.packets.clear();
        outgoing.bytes = 0;
        outgoing.offset = 0;
        return SocketFailWithSystemError(ENOBUFS);
    }
    outgoing.packets.push_back(packet);
    outgoing.bytes += size;
    return true;
}

bool TNetSetServer::PushPacket(const std::string& body, TSocket socket)
{
    return PushPacket(body, std::vector<TSocket>{socket});
}

bool TNetSetServer::PushPacket(const std::string& body, const std::vector<TSocket>& sockets)
{
    if (m_null)
        return true;
    std::string framed = body;
    FormatPacket(framed);
    const auto packet = std::make_shared<const std::string>(std::move(framed));
    bool queued = true;
    for (TSocket socket : sockets)
        queued = Enqueue(packet, socket) && queued;
    m_sendWake.Wake();
    if (!queued)
        HandleLastException();
    return queued;
}

} // namespace zentova
