// The handheld web server: listens on a port, reads one request per connection, answers GET with
// the page of a provider given at construction (and a POST to the targets the provider takes;
// anything else with 501) and closes. It knows nothing of the pages themselves.
#pragma once

#include "common/thread_x.h"
#include "net/http_connection.h"
#include "net/socket_layer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zentova {

// Gives the page for a request target; false when there is none (answered with 404).
using THTTPPageProvider = std::function<bool(const std::string& target, std::string& page)>;

// Answers a request whose page is made elsewhere: called once, on any thread and without
// waiting, with the page or false (404). Called after the server stopped, it writes nothing;
// the connection closes when the last copy of the reply goes.
using THTTPReply = std::function<void(bool found, const std::string& page)>;
// A provider that keeps the reply and calls it when the page is there, so that the connection
// waits for its page without holding a thread. It is called on a connection thread and should
// return soon.
using THTTPLaterProvider = std::function<void(const std::string& target, THTTPReply reply)>;
// The same, told the dotted address of the peer that asks (pages that only some may change).
using THTTPPeerLaterProvider =
    std::function<void(const std::string& target, const std::string& peerAddress, THTTPReply reply)>;

// A request as a provider that takes more than the target is given it.
struct THTTPRequest {
    // "GET" or "POST".
    std::string method;
    std::string target;
    // The dotted address of the peer.
    std::string peerAddress;
    // The "Origin" and "Host" headers as sent; empty when missing.
    std::string origin;
    std::string host;
    // A POST's body (at most THTTPRequestReader::kMaxBodyLength bytes).
    std::string body;
};
using THTTPRequestProvider = std::function<void(const THTTPRequest& request, THTTPReply reply)>;

// Where the provider runs: on the connection's thread (it then hands over to the main thread
// itself where it must), or on the main thread through the hand-over queue.
enum class TProviderCall { OnConnectionThread, OnMainThread };

class THTTPConnectionPool;

// Runs one provider call on the main thread for a connection thread that waits for it.
class THandleGETThread : public TThreadX {
public:
    THandleGETThread(std::string target, const THTTPPageProvider& provider);

    const std::string& Page() const { return m_page; }
    bool Result() const { return m_result; }

protected:
    void ExecuteX() override;

private:
    void CallProvider();

    const std::string m_target;
    const THTTPPageProvider& m_provider;
    std::string m_page;
    bool m_result = false;
};

class THTTPServer : public TThreadX {
public:
    // Connections answered at the same time. A request whose page is made elsewhere waits for it
    // without a thread (THTTPLaterProvider), so these are busy only while answers are written.
    static constexpr int kConnectionThreads = 16;
    // Open connections beyond this, or beyond the server's share of the descriptor limit
    // (ConnectionBudget): the oldest connection whose request is still arriving is closed to make
    // room; when every open one has its request, the new ones wait in the listen queue.
    static constexpr std::size_t kMaxOpenConnections = 8192;
    // Connections from one address whose request is still arriving; a further one is closed at
    // once, so that one peer's idle or slow connections cannot crowd out the others'.
    static constexpr std::size_t kMaxArrivingPerAddress = 32;

    // Starts listening at once, so that a port that cannot be used raises here ("Failed to
    // initialize HTTPServer on port: " + port); then writes the bound port into `port` (0 asks
    // for a free one) and starts the thread. Stop the server with VCLSyncTerminate when the
    // provider runs on the main thread, so that the main thread keeps serving it meanwhile.
    THTTPServer(int& port, TProviderCall providerCall, THTTPPageProvider provider);
    // The same with a provider that answers later; `version` is the program's file version for
    // the "Server: " header (see ProgramServerName).
    THTTPServer(int& port, THTTPLaterProvider provider, const std::string& version = {});
    THTTPServer(int& port, THTTPPeerLaterProvider provider, const std::string& version = {});
    // The same with the whole request; a POST to a target that `postTargets` takes is read
    // with its body and handed on too.
    THTTPServer(int& port, THTTPRequestProvider provider, THTTPPostTargets postTargets,
                const std::string& version = {});
    ~THTTPServer() override;

    // Listens on the port unless already listening; raises when that fails.
    void StartServer();
    // Closes the listening socket.
    void EndServer();

    int Port() const { return m_port; }
    const std::string& ServerName() const { return m_serverName; }

    // "Server: " value of this program: its file name without extension and special
    // characters, "/", and its file version: `version`, else the application's version, else
    // "1.0".
    static std::string ProgramServerName(const std::string& version = {});

protected:
    // Accepts connections and reads their requests until asked to stop, then stops listening.
    void ExecuteX() override;

private:
    // Where later answers go to be written: the connection threads while the server runs,
    // nowhere once it stopped.
    struct TLaterAnswers {
        std::mutex lock;
        THTTPConnectionPool* pool = nullptr;
    };

    // Answers one connection whose request head has been read.
    void HandleAccept(const std::shared_ptr<THTTPConnection>& connection);
    bool ProvidePage(const std::string& target, std::string& page);
    THTTPReply LaterReply(const std::shared_ptr<THTTPConnection>& connection, const std::string& target) const;
    void SetLaterPool(THTTPConnectionPool* pool);

    TSocket m_listening = kInvalidSocket;
    int m_port;
    const std::string m_serverName;
    const TProviderCall m_providerCall;
    const THTTPPageProvider m_provider;
    const THTTPRequestProvider m_laterProvider;
    const THTTPPostTargets m_postTargets;
    const std::shared_ptr<TLaterAnswers> m_laterAnswers = std::make_shared<TLaterAnswers>();
    std::mutex m_providerLock; // provider calls on the main thread are made one at a time
};

} // namespace zentova
