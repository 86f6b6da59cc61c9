// The handheld server's lists: waiting browsers, browser-ordering instances, their requests
// and pages, and the scans that start and end instances.
#include "handheld/handheld_server.h"

#include "common/text_utils.h"
#include "handheld/html_page.h"
#include "handheld/html_request.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zentova {
namespace {

// Whole milliseconds between two date-times, so that a time just reached counts as reached.
long long MillisecondsBetween(TDateTime from, TDateTime to)
{
    return std::llround((to - from) * 24 * 60 * 60 * 1000);
}

bool SameID(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

} // namespace

std::string InitializingPage()
{
    std::string body;
    RLine(body, "Initializing PDA Client...");
    return AssemblePage("Initializing PDA Client", Redirection(1, NewNetGUID()), body);
}

std::string BusyPage()
{
    std::string body;
    RLine(body, kAllHandheldsInUse);
    return AssemblePage("All Handhelds In Use", Redirection(kBusyRefreshSeconds, NewNetGUID()), body);
}

bool IsValidBrowserID(const std::string& browserID)
{
    if (browserID.empty() || browserID.size() > kMaxBrowserIDLength)
        return false;
    return std::ranges::all_of(browserID, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    });
}

std::string NewBrowserPage(const std::string& browserID, const std::string& rest)
{
    // The rest is the browser's own text; Redirection escapes it.
    const std::string url = browserID + (rest.empty() ? std::string("/") : rest);
    return std::string("<html>") + kCRLF + "<head>" + kCRLF + Redirection(0, url) + "</head>" + kCRLF + "<body>" +
           kCRLF + "</body>" + kCRLF + "</html>";
}

THandheldTarget SplitHandheldTarget(const std::string& target)
{
    const std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : target;
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos)
        return {};
    return {path.substr(0, slash), path.substr(slash)};
}

THandheldServer::~THandheldServer()
{
    TermAll();
}

int THandheldServer::NeededByBrowserID(const std::string& browserID) const
{
    for (std::size_t index = 0; index < m_waiting.size(); ++index) {
        if (SameID(m_waiting[index].browserID, browserID))
            return static_cast<int>(index);
    }
    return -1;
}

int THandheldServer::ActiveByBrowserID(const std::string& browserID) const
{
    for (std::size_t index = 0; index < m_instances.size(); ++index) {
        if (SameID(m_instances[index].browserID, browserID))
            return static_cast<int>(index);
    }
    return -1;
}

int THandheldServer::ActiveHTMLByClientHandle(TSocket socket) const
{
    for (std::size_t index = 0; index < m_instances.size(); ++index) {
        if (m_instances[index].socket == socket)
            return static_cast<int>(index);
    }
    return -1;
}

THandheldServer::TSubmit THandheldServer::CreateAndSubmit(const std::string& browserID, const std::string& rest,
                                                          const std::string& key, std::string& page)
{
    if (m_stopped || !IsValidBrowserID(browserID))
        return TSubmit::Failed;
    const int active = ActiveByBrowserID(browserID);
    if (active >= 0) {
        TBrowserInstance& instance = m_instances[static_cast<std::size_t>(active)];
        instance.pendingRequests.push_back(key + rest);
        instance.lastActivity = Now();
        m_exchange.RequestQueued();
        return TSubmit::Submitted;
    }
    if (const int waiting = NeededByBrowserID(browserID); waiting >= 0) {
        m_waiting[static_cast<std::size_t>(waiting)].lastAsked = Now();
        return TSubmit::Wait;
    }
    if (m_instances.size() + m_waiting.size() >= static_cast<std::size_t>(m_instanceLimit)) {
        page = BusyPage();
        return TSubmit::Answered;
    }
    TWaitingBrowser waiting;
    waiting.browserID = browserID;
    waiting.lastStart = Now() - 42; // long enough ago that an instance starts at once
    waiting.lastAsked = Now();
    m_waiting.push_back(std::move(waiting));
    page = InitializingPage();
    return TSubmit::Answered;
}

THandheldServer::TResponse THandheldServer::GetResponse(const std::string& browserID, const std::string& key,
                                                        std::string& page)
{
    const int active = ActiveByBrowserID(browserID);
    if (active < 0)
        return TResponse::Failed;
    auto& finished = m_instances[static_cast<std::size_t>(active)].finishedPages;
    for (auto found = finished.begin(); found != finished.end(); ++found) {
        if (found->compare(0, key.size(), key) != 0)
            continue;
        page = found->substr(key.size());
        finished.erase(found);
        return page.empty() ? TResponse::Failed : TResponse::Found;
    }
    return TResponse::Wait;
}

void THandheldServer::SetInstanceLimit(int limit)
{
    m_instanceLimit = std::clamp(limit, 1, kMaxHandheldLimit);
}

void THandheldServer::ScanNeeded()
{
    const TDateTime now = Now();
    std::erase_if(m_waiting, [&](const TWaitingBrowser& waiting) {
        if (MillisecondsBetween(waiting.lastAsked, now) < kWaitingForgetSeconds * 1000)
            return false;
        if (waiting.process)
            m_exchange.KillProcess(*waiting.process, kInstanceKillTimeoutMs);
        return true;
    });
    for (TWaitingBrowser& waiting : m_waiting) {
        if (waiting.startCount >= kMaxInstanceStarts ||
            MillisecondsBetween(waiting.lastStart, now) < kInstanceStartGapSeconds * 1000)
            continue;
        // An instance that did not get ready in all that time is ended before the next one
        // starts, so that a browser never has two.
        if (waiting.process)
            m_exchange.KillProcess(*waiting.process, kInstanceKillTimeoutMs);
        waiting.process = m_exchange.StartInstance();
        waiting.lastStart = now;
        ++waiting.startCount;
    }
}

void THandheldServer::ScanToKill()
{
    const TDateTime now = Now();
    for (std::size_t index = m_instances.size(); index-- > 0;) {
        if (MillisecondsBetween(m_instances[index].lastActivity, now) >= kInstanceIdleMinutes * 60 * 1000)
            TermActive(index);
    }
}

void THandheldServer::TermActive(std::size_t index)
{
    if (index >= m_instances.size())
        return;
    TBrowserInstance& instance = m_instances[index];
    m_exchange.SendTerminate(instance.socket);
    if (instance.process)
        m_exchange.KillProcess(*instance.process, kInstanceKillTimeoutMs);
    // The last record takes the place of the ended one.
    if (index + 1 != m_instances.size())
        instance = std::move(m_instances.back());
    m_instances.pop_back();
    CountPageArrival();
}

void THandheldServer::TermAll()
{
    m_stopped = true;
    CountPageArrival();
    while (!m_instances.empty())
        TermActive(m_instances.size() - 1);
    for (TWaitingBrowser& waiting : m_waiting) {
        if (waiting.process)
            m_exchange.KillProcess(*waiting.process, kInstanceKillTimeoutMs);
    }
    m_waiting.clear();
}

bool THandheldServer::ActivateHTML(TSocket socket)
{
    if (m_stopped || m_waiting.empty() || ActiveHTMLByClientHandle(socket) >= 0)
        return false;
    TWaitingBrowser waiting = std::move(m_waiting.front());
    m_waiting.pop_front();
    TBrowserInstance instance;
    instance.browserID = std::move(waiting.browserID);
    instance.socket = socket;
    instance.process = waiting.process;
    instance.lastActivity = Now();
    m_instances.push_back(std::move(instance));
    m_exchange.SendAccepted(socket);
    return true;
}

bool THandheldServer::SendOneHTMLSubmission()
{
    const auto requests = TakeHTMLSubmissions();
    for (const auto& [socket, request] : requests)
        m_exchange.SendPageRequest(socket, request);
    return !requests.empty();
}

std::vector<std::pair<TSocket, std::string>> THandheldServer::TakeHTMLSubmissions()
{
    std::vector<std::pair<TSocket, std::string>> requests;
    for (TBrowserInstance& instance : m_instances) {
        if (instance.pendingRequests.empty())
            continue;
        requests.emplace_back(instance.socket, std::move(instance.pendingRequests.front()));
        instance.pendingRequests.pop_front();
    }
    return requests;
}

void THandheldServer::AddHTMLResponse(const std::string& message, TSocket socket)
{
    const int index = ActiveHTMLByClientHandle(socket);
    if (index < 0 || message.empty())
        return;
    m_instances[static_cast<std::size_t>(index)].finishedPages.push_back(message.substr(1));
    CountPageArrival();
}

void THandheldServer::ConnectionLost(TSocket socket)
{
    const int index = ActiveHTMLByClientHandle(socket);
    if (index < 0)
        return;
    TBrowserInstance& instance = m_instances[static_cast<std::size_t>(index)];
    if (instance.process)
        m_exchange.KillProcess(*instance.process, kInstanceKillTimeoutMs);
    if (static_cast<std::size_t>(index) + 1 != m_instances.size())
        instance = std::move(m_instances.back());
    m_instances.pop_back();
    CountPageArrival();
}

void THandheldServer::CountPageArrival()
{
    {
        const std::lock_guard lock(m_arrivalLock);
        ++m_arrivals;
    }
    m_arrived.notify_all();
}

std::uint64_t THandheldServer::PageArrivals() const
{
    const std::lock_guard lock(m_arrivalLock);
    return m_arrivals;
}

bool THandheldServer::WaitForPageArrival(std::uint64_t seen, unsigned timeoutMs) const
{
    std::unique_lock lock(m_arrivalLock);
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_arrivals != seen; });
}

} // namespace zentova
