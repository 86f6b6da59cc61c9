// The request threads and the controller of the handheld server.
#include "handheld/handheld_threads.h"

#include "common/implicit_sync.h"
#include "handheld/browser_ordering.h"
#include "handheld/html_page.h"

namespace zentova {
namespace {

constexpr unsigned kPollMs = 10;
constexpr const char* kGroup = "";

} // namespace

THandleHTTPGetThread::THandleHTTPGetThread(THandheldServer& server, std::string target)
    : m_server(server)
    , m_target(SplitHandheldTarget(target))
{
}

void THandleHTTPGetThread::ExecuteX()
{
    // A browser without an ID, or with one that is too long or holds other characters, is given
    // a new one before anything is kept or started for it.
    if (!IsValidBrowserID(m_target.browserID)) {
        m_page = NewBrowserPage(NewNetGUID(), m_target.browserID.empty() ? m_target.rest : std::string());
        m_result = true;
        return;
    }
    m_key = NewNetGUID();
    // No time limit: a request waits until its page comes or its instance is gone.
    while (!Terminated()) {
        ImplicitSynchronize(kGroup, &THandleHTTPGetThread::CreateAndSubmit, this);
        if (m_submit == THandheldServer::TSubmit::Answered) {
            m_result = true;
            return;
        }
        if (m_submit == THandheldServer::TSubmit::Failed)
            return;
        if (m_submit == THandheldServer::TSubmit::Submitted)
            break;
        TermSleep(kPollMs);
    }
    while (!Terminated()) {
        ImplicitSynchronize(kGroup, &THandleHTTPGetThread::GetResponse, this);
        if (m_response == THandheldServer::TResponse::Found) {
            m_result = true;
            return;
        }
        if (m_response == THandheldServer::TResponse::Failed)
            return;
        // Looked at again when a page comes in, and at the latest after the usual pause.
        m_server.WaitForPageArrival(m_arrivalsSeen, kPollMs);
    }
}

void THandleHTTPGetThread::CreateAndSubmit()
{
    m_submit = m_server.CreateAndSubmit(m_target.browserID, m_target.rest, m_key, m_page);
}

void THandleHTTPGetThread::GetResponse()
{
    m_arrivalsSeen = m_server.PageArrivals();
    m_response = m_server.Stopped() ? THandheldServer::TResponse::Failed
                                    : m_server.GetResponse(m_target.browserID, m_key, m_page);
}

bool HandleHTTPGet(THandheldServer& server, const std::string& target, std::string& page)
{
    THandleHTTPGetThread thread(server, target);
    thread.Resume();
    thread.WaitFor();
    page = thread.Page();
    return thread.Result();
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
                if (m_log)
                    m_log(error.Message());
                return;
            }
            m_send(m_request.key + page);
        },
        this);
}

} // namespace zentova
