// The request threads and the controller of the handheld server.
#include "handheld/handheld_threads.h"

#include "common/implicit_sync.h"
#include "handheld/browser_ordering.h"
#include "handheld/html_page.h"

namespace zentova {
namespace {

// The controller's pause between its scans.
constexpr unsigned kPollMs = 10;
constexpr const char* kGroup = "";

} // namespace

void HandleHTTPGet(THandheldServer& server, const std::string& target, THandheldReply reply)
{
    const THandheldTarget split = SplitHandheldTarget(target);
    // A browser without an ID, or with one that is too long or holds other characters, is given
    // a new one before anything is kept or started for it.
    if (!IsValidBrowserID(split.browserID)) {
        reply(true, NewBrowserPage(NewNetGUID(), split.browserID.empty() ? split.rest : std::string()));
        return;
    }
    const std::string key = NewNetGUID();
    ImplicitSynchronize(
        kGroup, [&] { server.CreateAndSubmit(split.browserID, split.rest, key, std::move(reply)); }, nullptr);
}

THTMLClientController::THTMLClientController(THandheldServer& server)
    : m_server(server)
{
}

void THTMLClientController::ExecuteX()
{
    while (!TermSleep(kPollMs)) {
        ImplicitSynchronize(
            kGroup,
            [this] {
                m_server.ScanNeeded();
                m_server.ScanToKill();
            },
            this);
    }
    ImplicitSynchronize(kGroup, [this] { m_server.TermAll(); }, this);
}

} // namespace zentova

namespace zentova {

THandleHTMLResponseThread::THandleHTMLResponseThread(const std::string& message, TBrowserOrdering& ordering,
                                                     TSend send, TLog log)
    : m_request(ParseHTMLRequest(message.empty() ? message : message.substr(1)))
    , m_ordering(ordering)
    , m_send(std::move(send))
    , m_log(std::move(log))
{
    SetFreeOnTerminate(true);
}

void THandleHTMLResponseThread::ExecuteX()
{
    ImplicitSynchronize(
        kGroup,
        [this] {
            std::string page;
            try {
                page = m_ordering.DoResponse(m_request);
            } catch (const EBrowserOrdering& error) {
                // A request naming what the screens do not have is answered all the same, so
                // that the handheld is not left waiting: the failure, then the page it is on.
                if (m_log)
                    m_log(error.Message());
                page = FailedRequestPage(error.Message());
            }
            m_send(m_request.key + page);
        },
        this);
}

} // namespace zentova
