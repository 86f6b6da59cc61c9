// Reading and writing one web server connection through the socket layer, never blocking for
// longer than a line's time limit.
#include "net/http_connection.h"

#include <algorithm>

namespace zentova {

THTTPConnection::THTTPConnection(TSocket socket, TClock::time_point now, THTTPPostTargets postTargets)
    : m_socket(socket)
    , m_reader(now, std::move(postTargets))
{
}

THTTPConnection::~THTTPConnection()
{
    if (m_socket != kInvalidSocket)
        SocketClose(m_socket);
}

void THTTPConnection::ReadAvailable(TClock::time_point now)
{
    char buffer[4096];
    // A few rounds at most, so that one fast sender cannot starve the other connections.
    for (int round = 0; round < 16 && !m_reader.Finished(); ++round) {
        int count = SocketRead(m_socket, buffer, sizeof buffer);
        if (count > 0) {
            m_reader.Feed(buffer, static_cast<std::size_t>(count), now);
            if (count < static_cast<int>(sizeof buffer))
                return;
        } else if (count == 0) {
            return;
        } else if (SocketLastError() == TSocketError::ConnectionClosed) {
            m_reader.EndOfInput();
        } else {
            m_broken = true;
            m_reader.MarkBroken();
        }
    }
}

void THTTPConnection::WriteLine(const std::string& text, TSendMode mode)
{
    if (Broken())
        return;
    const std::string line = text + "\r\n";
    const auto deadline = TClock::now() + kWriteTimeLimit;
    std::size_t sent = 0;
    while (sent < line.size()) {
        int count = SocketWrite(m_socket, line.data() + sent, static_cast<int>(line.size() - sent), mode);
        if (count < 0) {
            m_broken = true;
            return;
        }
        sent += static_cast<std::size_t>(count);
        if (count > 0)
            continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0)
            return;
        SocketWaitWritable(m_socket, static_cast<int>(std::min<long long>(left, 100)));
    }
}

void THTTPConnection::Drop()
{
    if (m_socket == kInvalidSocket)
        return;
    // Errors while closing are of no interest: the exchange is over either way.
    SocketShutdownWrite(m_socket);
    char buffer[4096];
    for (int round = 0; round < 16 && SocketRead(m_socket, buffer, sizeof buffer) > 0; ++round) {
    }
    SocketClose(m_socket);
    m_socket = kInvalidSocket;
}

} // namespace zentova
