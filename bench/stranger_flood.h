// Strangers on the shop's network, for the tests and benchmarks that load the server terminal's
// ports with them: from one address, connections to each port that never send a byte; from
// another, connections that send their first bytes one a second and never finish. Whatever a
// server closes is opened again at once.
#pragma once

#include "net/socket_layer.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zentova::bench {

class TStrangerFlood {
public:
    TStrangerFlood(const std::vector<int>& ports, int idlePerPort, int slowPerPort)
    {
        for (const int port : ports) {
            for (int index = 0; index < idlePerPort + slowPerPort; ++index)
                m_connections.push_back({port, index >= idlePerPort, kInvalidSocket});
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~TStrangerFlood()
    {
        m_stop = true;
        m_thread.join();
        for (const auto& connection : m_connections)
            if (connection.socket != kInvalidSocket)
                SocketClose(connection.socket);
    }
    TStrangerFlood(const TStrangerFlood&) = delete;
    TStrangerFlood& operator=(const TStrangerFlood&) = delete;

    // Connections opened again after a server closed them.
    int Reopened() const { return m_reopened; }

private:
    struct TConnection {
        int port;
        bool slow;
        TSocket socket;
    };
    void Run()
    {
        int round = 0;
        while (!m_stop) {
            for (auto& connection : m_connections) {
                char byte = 0;
                if (connection.socket != kInvalidSocket && SocketWaitReadable(connection.socket, 0) &&
                    SocketRead(connection.socket, &byte, 1) < 0) {
                    SocketClose(connection.socket);
                    connection.socket = kInvalidSocket;
                    ++m_reopened;
                }
                if (connection.socket == kInvalidSocket) {
                    connection.socket = SocketOpenFrom(connection.slow ? "127.0.0.3" : "127.0.0.2");
                    TSocketAddress address;
                    SocketResolve("127.0.0.1:" + std::to_string(connection.port), address);
                    SocketConnect(connection.socket, address, 200);
                }
                if (connection.slow && round % 5 == 0)
                    SocketWrite(connection.socket, "G", 1);
            }
            ++round;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    std::vector<TConnection> m_connections;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_reopened = 0;
    std::thread m_thread;
};

} // namespace zentova::bench
