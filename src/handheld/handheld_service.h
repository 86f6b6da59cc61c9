// The handheld server as the server terminal runs it: the web server on the handheld port with
// HandleHTTPGet as its page provider, the lists of THandheldServer and the controller thread.
// Start and stop on the main thread; the messages and processes go through the exchange.
#pragma once

#include "handheld/handheld_server.h"

#include <memory>
#include <string>

namespace zentova {

class THTTPServer;
class THTMLClientController;
class TKitchenWeb;

inline constexpr int kDefaultHandheldPort = 51001;

class THandheldService {
public:
    // `programVersion`: the file version the web server names in its "Server: " header.
    explicit THandheldService(THandheldExchange& exchange, std::string programVersion = {});
    ~THandheldService();
    THandheldService(const THandheldService&) = delete;
    THandheldService& operator=(const THandheldService&) = delete;

    // StartHTMLServer: listens on the port (0: a free one) and writes the bound port back;
    // false, with everything off again, when the port cannot be used.
    bool StartHTMLServer(int& port);
    // StopHTMLServer: the controller first (it ends every instance), then the web server.
    void StopHTMLServer();
    bool Running() const { return m_server != nullptr; }
    // The bound on handhelds served at once, kept for the next start and applied to a running
    // server at once.
    void SetInstanceLimit(int limit);
    // The port listened on while running.
    int Port() const { return m_port; }

    // The kitchen display's pages ("/kitchen..."), served beside the handheld pages from the
    // next start on; none answers them with 404.
    void SetKitchenWeb(TKitchenWeb* kitchen) { m_kitchen = kitchen; }

    // The lists, for the terminal network's reader (null while stopped).
    THandheldServer* Server() const { return m_server.get(); }

private:
    THandheldExchange& m_exchange;
    const std::string m_programVersion;
    std::unique_ptr<THandheldServer> m_server;
    THTTPServer* m_web = nullptr;
    THTMLClientController* m_controller = nullptr;
    int m_port = 0;
    TKitchenWeb* m_kitchen = nullptr;
    int m_instanceLimit = kDefaultHandheldLimit;
};

} // namespace zentova
