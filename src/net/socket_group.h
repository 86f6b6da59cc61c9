// A group of sockets waited on together, so that one thread can watch many connections (the web
// server's idle and half-sent requests, the terminal server's handshakes and queued output)
// instead of one thread per connection.
#pragma once

#include "net/socket_layer.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace zentova {

// The tag a server gives its listening socket in its group.
inline constexpr std::uint64_t kListeningTag = 0;
// How long a server stops accepting when the process has no descriptor left for a new connection.
inline constexpr auto kAcceptPause = std::chrono::milliseconds(100);

class TSocketGroup {
public:
    TSocketGroup();
    ~TSocketGroup();
    TSocketGroup(const TSocketGroup&) = delete;
    TSocketGroup& operator=(const TSocketGroup&) = delete;

    enum class TWatch { Input, Output };

    // Watches the socket for input (or for room to write); the tag comes back from Wait when it
    // is ready. A socket is in a group once, for one of the two.
    bool Add(TSocket socket, std::uint64_t tag, TWatch watch = TWatch::Input);
    // Stops watching; closing a socket also removes it.
    bool Remove(TSocket socket);

    // Waits at most timeoutMs for input on any member (or its end or failure, which its next
    // read tells) and fills readyTags with the tags of at most maxReady of them. Returns false
    // on an error of the group itself (SocketLastError tells which); readyTags is empty on time-out.
    bool Wait(int timeoutMs, std::vector<std::uint64_t>& readyTags, int maxReady = 256);

private:
    int m_descriptor;
};

} // namespace zentova
