// A plain HTTP GET over loopback for the web server tests, from one of the computer's own
// addresses, and the same on another thread while the main thread serves hand-overs.
#pragma once

#include "common/implicit_sync.h"
#include "net/socket_layer.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace zentova::testing {

// The whole answer to the request's bytes, or "no connection".
inline std::string Exchange(int port, const std::string& request, const std::string& from = "127.0.0.1")
{
    TSocketAddress address;
    SocketResolve("127.0.0.1:" + std::to_string(port), address);
    TSocket socket = SocketOpenFrom(from);
    if (socket == kInvalidSocket || !SocketConnect(socket, address))
        return "no connection";
    for (std::size_t sent = 0; sent < request.size();) {
        const int count = SocketWrite(socket, request.data() + sent, static_cast<int>(request.size() - sent));
        if (count < 0)
            break;
        if (count == 0)
            SocketWaitWritable(socket, 1000);
        sent += static_cast<std::size_t>(std::max(count, 0));
    }
    std::string received;
    char buffer[8192];
    while (SocketWaitReadable(socket, 30000)) {
        const int count = SocketRead(socket, buffer, sizeof buffer);
        if (count <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    SocketClose(socket);
    return received;
}

// The body of the answer to a GET of `target`, or "404" when the server answered 404.
inline std::string Get(int port, const std::string& target, const std::string& from = "127.0.0.1")
{
    const std::string received = Exchange(port, "GET " + target + " HTTP/1.0\r\n\r\n", from);
    if (received.rfind("HTTP/1.1 404", 0) == 0)
        return "404";
    const std::size_t body = received.find("\r\n\r\n");
    return body == std::string::npos ? received : received.substr(body + 4);
}

// Get on another thread while the main thread serves hand-overs, as the program's event loop
// would; `whileWaiting` runs on the main thread between the steps.
inline std::string Serve(int port, const std::string& target, const std::function<void()>& whileWaiting = {},
                         const std::string& from = "127.0.0.1")
{
    auto answer = std::async(std::launch::async, [=] { return Get(port, target, from); });
    ModalWaitUntil([&] {
        if (whileWaiting)
            whileWaiting();
        return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    });
    return answer.get();
}

} // namespace zentova::testing
