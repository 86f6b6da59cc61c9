// One accepted connection of the web server: its socket, the reader of its request head and the
// "broken" flag after which nothing more is read or written. Answer logic is in http_server.h.
#pragma once

#include "net/http_request_reader.h"
#include "net/socket_layer.h"

#include <string>

namespace zentova {

class THTTPConnection {
public:
    using TClock = THTTPRequestReader::TClock;

    // A line of the answer is sent within this time or left unfinished.
    static constexpr std::chrono::seconds kWriteTimeLimit{5};

    // Takes over the socket; the line time of the request line starts now. A POST is read for
    // the targets `postTargets` takes.
    THTTPConnection(TSocket socket, TClock::time_point now, THTTPPostTargets postTargets = {});
    // Closes the socket if Drop has not.
    ~THTTPConnection();
    THTTPConnection(const THTTPConnection&) = delete;
    THTTPConnection& operator=(const THTTPConnection&) = delete;

    TSocket Socket() const { return m_socket; }
    THTTPRequestReader& Reader() { return m_reader; }
    bool Broken() const { return m_broken || m_reader.Broken(); }

    // Takes whatever has arrived, without waiting, into the request reader. A receive error
    // breaks the connection; the peer's end of sending ends the lines still to come.
    void ReadAvailable(TClock::time_point now);
    // Sends the text and a carriage return and line feed, waiting for room at most
    // kWriteTimeLimit from the start of the line. A send error breaks the connection. All but
    // the last line of an answer are written with MoreFollows, so the answer leaves at once.
    void WriteLine(const std::string& text, TSendMode mode = TSendMode::Now);
    // Ends the exchange: the peer reads the end of the answer; input it still sent is discarded
    // so that the close does not reset the connection under the answer.
    void Drop();

private:
    TSocket m_socket;
    THTTPRequestReader m_reader;
    bool m_broken = false;
};

} // namespace zentova
