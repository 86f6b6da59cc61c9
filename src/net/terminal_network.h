// A terminal's place on the terminal network: its synchronisation and the reader thread that
// paces it, started and stopped together in the order the two roles need.
#pragma once

#include "net/terminal_sync.h"

#include <string>

namespace zentova {

class tndreaderthread;

class TTerminalNetwork {
public:
    explicit TTerminalNetwork(TSyncParts parts);
    ~TTerminalNetwork();
    TTerminalNetwork(const TTerminalNetwork&) = delete;
    TTerminalNetwork& operator=(const TTerminalNetwork&) = delete;

    TTerminalSync& Sync() { return m_sync; }
    const TTerminalSync& Sync() const { return m_sync; }

    // Server: listens and starts the reader; false when the port cannot be opened.
    bool StartServer(int port, const std::string& keyText);
    // Server: stops the reader, whose last pass tells every client that the server ends, then
    // drops the connections. Main thread only (it serves hand-overs while it waits).
    void StopServer();

    // Client: connects (false when the server cannot be reached), then StartClient starts the
    // reader and asks for the server's time and all shared state.
    bool ConnectClient(const std::string& host, int port, const std::string& keyText, int attempts = -1);
    void StartClient();
    void StopClient();

    bool ReaderRunning() const { return m_reader != nullptr; }

private:
    void StartReader();
    void StopReader();

    TTerminalSync m_sync;
    tndreaderthread* m_reader = nullptr;
};

} // namespace zentova
