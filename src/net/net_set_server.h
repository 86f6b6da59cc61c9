// The listening side of the terminal transport. Its own thread accepts clients, checks their
// version packets and writes what is queued for them; the caller's thread reads the verified
// clients' packets round robin and queues sends, never waiting for a peer. A client whose packets
// are malformed, whose first packet is not the version packet, or that does not take what is
// sent to it, is closed and forgotten.
#pragma once

#include "common/mrews_lock.h"
#include "common/thread_x.h"
#include "net/net_set.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zentova {

class TNetSetServer;

// The server's network thread: accepts new clients, reads their version packets and writes the
// packets queued for every client, all from one socket group, until it is terminated.
class TSockThread : public TThreadX {
public:
    explicit TSockThread(TNetSetServer& server) : m_server(server) {}

protected:
    void ExecuteX() override;

private:
    TNetSetServer& m_server;
};

enum class TPopScope { AnyClient, ThisSocketOnly };

class TNetSetServer : public TNetSetPushPop {
public:
    // A connection must send its first bytes this soon after it was accepted, and have passed
    // the version check within the second limit, or it is closed. Until then it is read on the
    // network thread only as its bytes come, and it is no client: nothing is read from it on the
    // caller's thread, nothing is sent to it, and it does not count among the clients.
    static constexpr int kFirstBytesTimeMs = 1000;
    static constexpr int kVersionTimeLimitMs = 3000;
    // The version packet is short; a client announcing a longer first packet is dropped at once.
    static constexpr std::int32_t kMaxVersionPayload = 4096;
    // Connections still before their version check: from one address, and in all. A further
    // one from an address that has its share is closed at once; beyond the total, the oldest of
    // them is closed to make room, so strangers cannot keep a terminal from joining.
    static constexpr std::size_t kMaxHandshakesPerAddress = 16;
    static constexpr std::size_t kMaxHandshakes = 256;
    // Clients held at once; fewer when the descriptor limit leaves less (ConnectionBudget).
    // A connection beyond it is closed at once.
    static constexpr std::size_t kMaxClients = 1024;
    // A client that stops taking what is sent to it is dropped once its queue would exceed
    // kMaxQueuedBytes (each packet counted with a small overhead).

    // A negative port makes a null server: no clients, no packets, every send succeeds. Port 0
    // listens on a free port (see Port). An empty key text means no scrambling. When the port
    // cannot be opened or listened on, the error handler gets the socket layer's text (without
    // one, ENetError is raised) and the server stays without clients.
    TNetSetServer(int port, const std::string& keyText, TNetErrorHandler errorHandler);
    // Stops the network thread, writes what is queued as far as the peers take it at once, and
    // closes every connection.
    ~TNetSetServer() override;

    // Returns at most one body, empty when none is waiting; `socket` receives the client that
    // sent it. AnyClient starts one client further on each call; ThisSocketOnly reads `socket`.
    // Never waits: a packet that has begun to arrive is kept until it is complete, and its client
    // dropped when it takes longer than kBodyTimeoutMs.
    std::string PopPacket(TSocket& socket, TPopScope scope = TPopScope::AnyClient);
    // Queues one body for a client (for several: framed once); the network thread sends it.
    // False when the socket is no client or the client is being dropped: over its queue's bound,
    // or after its connection failed. Never waits.
    bool PushPacket(const std::string& body, TSocket socket);
    bool PushPacket(const std::string& body, const std::vector<TSocket>& sockets);
    // A copy of the connected (verified) clients, in order of acceptance.
    std::vector<TSocket> GetThreadSafeClientList();
    // Bytes queued for a client and not yet taken by its connection.
    std::size_t QueuedBytes(TSocket socket);

    bool IsNull() const { return m_null; }
    bool Listening() const { return m_listening != kInvalidSocket; }
    // The port listened on, -1 when not listening.
    int Port() const;

    // Takes a connection that has passed the version check as a client (the network thread's
    // step once it has read a version packet).
    void AdoptClient(TSocket socket);

private:
    friend class TSockThread;

    using TClock = std::chrono::steady_clock;
    struct TClient {
        TSocket socket;
        TPendingPacket pending;
    };
    // What is still to be sent to one client; packets are shared by the clients they go to.
    struct TOutgoing {
        std::deque<std::shared_ptr<const std::string>> packets;
        std::size_t offset = 0; // of the first packet, already sent
        std::size_t bytes = 0;  // counted against kMaxQueuedBytes
        bool failed = false;    // over the bound, or the connection failed: to be dropped
        bool watched = false;   // in the network thread's group, waiting for room
    };
    enum class TClientRead { Nothing, Body, Failed };

    // The network thread's body.
    void RunNetwork(TSockThread& thread);
    // The caller's thread.
    TClientRead ReadClient(TClient& client, std::string& body);
    void DropFailedClients();
    void DropClient(std::size_t index);
    bool Enqueue(const std::shared_ptr<const std::string>& packet, TSocket socket);
    std::size_t ClientCount();

    bool m_null = false;
    TSocket m_listening = kInvalidSocket;
    std::vector<TClient> m_clients;
    std::size_t m_cursor = 0;
    std::size_t m_clientLimit = kMaxClients;
    TMultiReadExclusiveWriteSynchronizer m_clientLock{TLockMode::NonStrict};
    std::mutex m_popLock;
    // Guards m_outgoing; a client's socket is closed only under it, so the network thread never
    // writes to a descriptor that was closed (and perhaps reused). Never held while waiting for
    // the client lock.
    std::mutex m_sendLock;
    std::unordered_map<TSocket, TOutgoing> m_outgoing;
    TSocketWake m_sendWake;
    std::unique_ptr<TSockThread> m_acceptThread;
};

} // namespace zentova
