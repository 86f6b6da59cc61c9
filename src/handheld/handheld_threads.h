// The handheld server's page provider and the controller that starts and ends the
// browser-ordering instances; both touch the server's lists only on the main thread. And, on
// an instance, the thread that answers one page request.
#pragma once

#include "common/thread_x.h"
#include "handheld/handheld_server.h"
#include "handheld/html_request.h"

#include <functional>

#include <string>

namespace zentova {

// The web server's page provider for the handheld server, called on a connection thread: a
// browser without a valid ID is sent on to a new one at once; any other request is handed to
// the server's lists on the main thread with its reply, which they answer now or when the page
// comes. The connection thread never waits for the page.
void HandleHTTPGet(THandheldServer& server, const std::string& target, THandheldReply reply);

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
// screens do not have is answered with the failure page, which goes on to the page the handheld
// is on; the failure is written to the log.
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
