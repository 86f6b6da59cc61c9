// The listening side of the terminal transport: accepts clients on a worker thread and reads
// their packets round robin on the caller's thread. A client whose packets are malformed, or
// whose first packet is not the version packet, is closed and forgotten.
#pragma once

#include "common/mrews_lock.h"
#include "common/thread_x.h"
#include "net/net_set.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zentova {

class TNetSetServer;

// Accepts new clients for one server until it is terminated.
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
    // A client must have passed the version check this long after it was accepted, or it is
    // dropped. Until then its bytes are taken as they come, never waited for.
    static constexpr int kVersionTimeLimitMs = 3000;
    // The version packet is short; a client announcing a longer first packet is dropped at once.
    static constexpr std::int32_t kMaxVersionPayload = 4096;
    // Clients held at once; fewer when the descriptor limit leaves less (ConnectionBudget).
    // Further connections wait in the listen queue.
    static constexpr std::size_t kMaxClients = 1024;

    // A negative port makes a null server: no clients, no packets, every send succeeds. Port 0
    // listens on a free port (see Port). An empty key text means no scrambling. When the port
    // cannot be opened or listened on, the error handler gets the socket layer's text (without
    // one, ENetError is raised) and the server stays without clients.
    TNetSetServer(int port, const std::string& keyText, TNetErrorHandler errorHandler);
    ~TNetSetServer() override;

    // Returns at most one body, empty when none is waiting; `socket` receives the client that
    // sent it. AnyClient starts one client further on each call; ThisSocketOnly reads `socket`.
    std::string PopPacket(TSocket& socket, TPopScope scope = TPopScope::AnyClient);
    // Sends one body to a client; on failure the error handler is called and false returned.
    bool PushPacket(const std::string& body, TSocket socket);
    // A copy of the connected clients, in order of acceptance.
    std::vector<TSocket> GetThreadSafeClientList();

    bool IsNull() const { return m_null; }
    bool Listening() const { return m_listening != kInvalidSocket; }
    // The port listened on, -1 when not listening.
    int Port() const;

    // Takes an already connected socket as a new client (the accept thread's step); its first
    // packet must be the version packet.
    void AdoptClient(TSocket socket);

private:
    friend class TSockThread;

    using TClock = std::chrono::steady_clock;
    struct TClient {
        TSocket socket;
        bool versionPending = true;
        TPendingPacket pending;
        TClock::time_point accepted;
    };
    enum class TClientRead { Nothing, Body, Failed };

    TClientRead ReadClient(TClient& client, std::string& body);
    TClientRead CheckVersion(TClient& client);
    // Whether the accept thread may take one more client.
    bool HasRoomForClient();
    void DropClient(std::size_t index);

    bool m_null = false;
    TSocket m_listening = kInvalidSocket;
    std::vector<TClient> m_clients;
    std::size_t m_cursor = 0;
    std::size_t m_clientLimit = kMaxClients;
    TMultiReadExclusiveWriteSynchronizer m_clientLock{TLockMode::NonStrict};
    std::mutex m_popLock;
    std::unique_ptr<TSockThread> m_acceptThread;
};

} // namespace zentova
