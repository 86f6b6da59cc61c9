// The threads of the handheld server: one per browser request (THandleHTTPGetThread, waited for
// by the web server's connection thread) and the controller that starts and ends the
// browser-ordering instances. Both touch the server's lists only on the main thread.
#pragma once

#include "common/thread_x.h"
#include "handheld/handheld_server.h"
#include "handheld/html_request.h"

#include <functional>

#include <string>

namespace zentova {

class THandleHTTPGetThread : public TThreadX {
public:
    THandleHTTPGetThread(THandheldServer& server, std::string target);

    const std::string& Page() const { return m_page; }
    bool Result() const { return m_result; }

protected:
    void ExecuteX() override;

private:
    // On the main thread: one try each.
    void CreateAndSubmit();
    void GetResponse();

    THandheldServer& m_server;
    THandheldTarget m_target;
    std::string m_key;
    std::string m_page;
    bool m_result = false;
    std::uint64_t m_arrivalsSeen = 0;
    THandheldServer::TSubmit m_submit = THandheldServer::TSubmit::Wait;
    THandheldServer::TResponse m_response = THandheldServer::TResponse::Wait;
};

// The web server's page provider for the handheld server: runs a THandleHTTPGetThread for the
// target and waits for it. Called on the connection's thread.
bool HandleHTTPGet(THandheldServer& server, const std::string& target, std::string& page);

class THTMLClientController : public TThreadX {
public:
    explicit THTMLClientController(THandheldServer& server);

protected:
    void ExecuteX() override;

private:
    THandheldServer& m_server;
};

} // namespace zentova

namespace zentova {

class TBrowserOrdering;

// On a browser-ordering instance: one page request (message 11, code byte first). The request
// is parsed as the thread is made; its body hands DoResponse to the main thread and sends the
// key and page back through `send`, then the thread frees itself. A request that names what the
// screens do not have gets no page (the browser waits until the instance ends); the failure is
// written to the log.
class THandleHTMLResponseThread : public TThreadX {
public:
    using TSend = std::function<void(const std::string& keyAndPage)>;
    using TLog = std::function<void(const std::string& text)>;

    THandleHTMLResponseThread(const std::string& message, TBrowserOrdering& ordering, TSend send, TLog log);

protected:
    void ExecuteX() override;

private:
    THTMLRequest m_request;
    TBrowserOrdering& m_ordering;
    TSend m_send;
    TLog m_log;
};

} // namespace zentova
