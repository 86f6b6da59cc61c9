// Starting and stopping the terminal network with its reader.
#include "net/terminal_network.h"

#include "common/sync_terminate.h"
#include "net/network_reader.h"

namespace zentova {

TTerminalNetwork::TTerminalNetwork(TSyncParts parts) : m_sync(std::move(parts)) {}

// The reader is built on m_sync, so it is stopped here before m_sync goes.
TTerminalNetwork::~TTerminalNetwork()
{
    StopReader();
}

bool TTerminalNetwork::StartServer(int port, const std::string& keyText)
{
    if (!m_sync.StartServer(port, keyText))
        return false;
    // Only a server that listens gets a reader; a failed start leaves none running.
    StartReader();
    return true;
}

void TTerminalNetwork::StopServer()
{
    StopReader();
    m_sync.StopServer();
}

bool TTerminalNetwork::ConnectClient(const std::string& host, int port, const std::string& keyText, int attempts)
{
    return m_sync.ConnectClient(host, port, keyText, attempts);
}

void TTerminalNetwork::StartClient()
{
    // The reader runs before the start state is asked for, so the answers are read in the passes
    // that follow.
    StartReader();
    m_sync.RequestStartState();
}

void TTerminalNetwork::StopClient()
{
    StopReader();
    m_sync.DisconnectClient();
}

void TTerminalNetwork::StartReader()
{
    // A reader that already exists is kept, so starting twice makes no second thread.
    if (m_reader)
        return;
    m_reader = new tndreaderthread(m_sync);
    m_reader->Resume();
}

void TTerminalNetwork::StopReader()
{
    VCLSyncTerminate(m_reader);
}

} // namespace zentova
