// The handheld server's lists: waiting browsers, browser-ordering instances and the requests
// waiting for their pages, and the scans that start and end instances.
#include "handheld/handheld_server.h"

#include "common/text_utils.h"
#include "handheld/browser_ordering.h"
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
    // A TDateTime difference counts days, so it is scaled by 86,400,000: half a day (0.5) gives
    // 43,200,000 ms, and a difference a hair under 30,000 ms rounds to 30,000 and so meets a
    // 30-second limit.
    return std::llround((to - from) * 24 * 60 * 60 * 1000);
}

bool SameID(const std::string& a, const std::string& b)
{
    // The length test is a quick reject before both sides are lowered; IDs differing only in
    // letter case, such as "Ab1" and "aB1", match.
    return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

// A request answered before its page came asks again at once for the page the handheld is on.
std::string LoadingPageText()
{
    THTMLPageParts page;
    LoadingPage(page);
    return page.Assemble();
}

// Gives the request its answer unless it has had one.
void Answer(THandheldRequest& request, bool found, const std::string& page)
{
    // An empty reply marks a request already answered, so each browser gets at most one answer
    // however many paths reach it.
    if (!request.reply)
        return;
    // A moved-from std::function is left in an unspecified state, so it is set to nullptr
    // explicitly before the call to be sure it reads as answered.
    THandheldReply reply = std::move(request.reply);
    request.reply = nullptr;
    reply(found, page);
}

// Each request still unanswered gets found=false with no page; those already answered are skipped
// by Answer.
void FailAll(auto& requests)
{
    for (THandheldRequest& request : requests)
        Answer(request, false, {});
}

} // namespace

std::string InitializingPage()
{
    std::string body;
    RLine(body, "Initializing PDA Client...");
    // The page sends the browser on to a NewNetGUID target after one second, so a waiting browser
    // keeps asking and keeps its lastAsked fresh.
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
    // For example "ab-1_Z" passes, while "", "a/b" and a 256-character ID fail.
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
    // "/abc/menu" gives path "abc/menu", slash at 3, and the result {"abc", "/menu"}; "/abc" has
    // no further slash and gives two empty strings.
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
                                                          const std::string& key, THandheldReply reply)
{
    // The request is stamped with Now() so that ScanToKill can time it from here.
    THandheldRequest request{key, rest, std::move(reply), Now(), false};
    // A failure is answered at once (404) and nothing is kept.
    if (m_stopped || !IsValidBrowserID(browserID)) {
        Answer(request, false, {});
        return TSubmit::Failed;
    }
    if (const int active = ActiveByBrowserID(browserID); active >= 0) {
        TBrowserInstance& instance = m_instances[static_cast<std::size_t>(active)];
        instance.lastActivity = Now();
        // At 16 queued requests, the new one gets the loading page and is not queued at all.
        if (instance.requests.size() >= kMaxQueuedRequests) {
            Answer(request, true, LoadingPageText());
            return TSubmit::Answered;
        }
        // The browser has stopped looking for the oldest answers: they are given now.
        std::size_t waiting = 0;
        // This walks newest to oldest, counting unanswered requests before the new one is added;
        // with a, b, c, d unanswered (a oldest) the count reaches 4 at a, which gets the loading
        // page, leaving d, c, b and the new one. Answered requests stay queued and are still sent.
        for (auto it = instance.requests.rbegin(); it != instance.requests.rend(); ++it) {
            if (it->reply && ++waiting >= kMaxWaitingRequests)
                Answer(*it, true, LoadingPageText());
        }
        instance.requests.push_back(std::move(request));
        // This prompts the reader's pass so the request goes out soon.
        m_exchange.RequestQueued();
        return TSubmit::Submitted;
    }
    if (const int index = NeededByBrowserID(browserID); index >= 0) {
        TWaitingBrowser& waiting = m_waiting[static_cast<std::size_t>(index)];
        waiting.lastAsked = Now();
        std::size_t live = 0;
        for (auto it = waiting.requests.rbegin(); it != waiting.requests.rend(); ++it) {
            if (it->reply && ++live >= kMaxWaitingRequests)
                Answer(*it, true, InitializingPage());
        }
        // A waiting browser has sent nothing yet, so requests answered here or earlier are simply
        // dropped.
        std::erase_if(waiting.requests, [](const THandheldRequest& old) { return !old.reply; });
        waiting.requests.push_back(std::move(request));
        return TSubmit::Wait;
    }
    // Instances and waiting browsers share the limit: with a limit of 3, two instances and one
    // waiting browser turn a fourth browser away.
    if (m_instances.size() + m_waiting.size() >= static_cast<std::size_t>(m_instanceLimit)) {
        Answer(request, true, BusyPage());
        return TSubmit::Answered;
    }
    TWaitingBrowser waiting;
    waiting.browserID = browserID;
    waiting.lastStart = Now() - 42; // long enough ago that an instance starts at once
    waiting.lastAsked = Now();
    m_waiting.push_back(std::move(waiting));
    // The first request of a new browser is answered at once and not kept; the page's redirect
    // brings the next request.
    Answer(request, true, InitializingPage());
    return TSubmit::Answered;
}

void THandheldServer::SetInstanceLimit(int limit)
{
    // For example, 0 becomes 1 and anything above kMaxHandheldLimit becomes kMaxHandheldLimit.
    m_instanceLimit = std::clamp(limit, 1, kMaxHandheldLimit);
}

void THandheldServer::ScanNeeded()
{
    const TDateTime now = Now();
    // A browser silent for 60 seconds loses its place; its requests fail and the process started
    // for it is killed.
    std::erase_if(m_waiting, [&](TWaitingBrowser& waiting) {
        if (MillisecondsBetween(waiting.lastAsked, now) < kWaitingForgetSeconds * 1000)
            return false;
        FailAll(waiting.requests);
        if (waiting.process)
            m_exchange.KillProcess(*waiting.process, kInstanceKillTimeoutMs);
        return true;
    });
    // At most two starts, 45 seconds apart: started at t=0 and not ready by t=45, it is killed and
    // started again; after that no further start is made.
    for (TWaitingBrowser& waiting : m_waiting) {
        if (waiting.startCount >= kMaxInstanceStarts ||
            MillisecondsBetween(waiting.lastStart, now) < kInstanceStartGapSeconds * 1000)
            continue;
        // An instance that did not get ready in all that time is ended before the next one
        // starts, so that a browser never has two.
        if (waiting.process)
            m_exchange.KillProcess(*waiting.process, kInstanceKillTimeoutMs);
        // StartInstance may give none; the start still counts and its time is still recorded.
        waiting.process = m_exchange.StartInstance();
        waiting.lastStart = now;
        ++waiting.startCount;
    }
}

void THandheldServer::ScanToKill()
{
    const TDateTime now = Now();
    const auto timeUp = [now](THandheldRequest& request) {
        return MillisecondsBetween(request.asked, now) >= kPageTimeLimitSeconds * 1000;
    };
    // A request that timed out while its browser waits gets the initializing page and is dropped.
    for (TWaitingBrowser& waiting : m_waiting) {
        std::erase_if(waiting.requests, [&](THandheldRequest& request) {
            if (!timeUp(request))
                return false;
            Answer(request, true, InitializingPage());
            return true;
        });
    }
    // This walks backwards because TermActive moves the last record into the ended one's slot;
    // that record has then already been scanned.
    for (std::size_t index = m_instances.size(); index-- > 0;) {
        TBrowserInstance& instance = m_instances[index];
        // A request not yet sent is not sent any more; one sent waits for nothing but its page,
        // which is then dropped.
        std::erase_if(instance.requests, [&](THandheldRequest& request) {
            if (!timeUp(request))
                return false;
            Answer(request, true, FailedRequestPage(kNoAnswerFromHandheld));
            return true;
        });
        // lastActivity is set when an instance takes a browser and on each request, so 15 minutes
        // without requests ends it.
        if (MillisecondsBetween(instance.lastActivity, now) >= kInstanceIdleMinutes * 60 * 1000)
            TermActive(index);
    }
}

void THandheldServer::TermActive(std::size_t index)
{
    // An index past the end is ignored.
    if (index >= m_instances.size())
        return;
    TBrowserInstance& instance = m_instances[index];
    // The instance is asked to end first; KillProcess then allows it 1000 ms before killing,
    // without waiting.
    m_exchange.SendTerminate(instance.socket);
    if (instance.process)
        m_exchange.KillProcess(*instance.process, kInstanceKillTimeoutMs);
    RemoveInstance(index);
}

void THandheldServer::RemoveInstance(std::size_t index)
{
    // Requests are failed before the record is overwritten. Moving the last record changes that
    // record's index, so indexes found earlier are stale afterwards.
    FailAll(m_instances[index].requests);
    // The last record takes the place of the ended one.
    if (index + 1 != m_instances.size())
        m_instances[index] = std::move(m_instances.back());
    m_instances.pop_back();
}

void THandheldServer::TermAll()
{
    // This is set first, so CreateAndSubmit fails any request from now on.
    m_stopped = true;
    // Always ending the last record means nothing is moved.
    while (!m_instances.empty())
        TermActive(m_instances.size() - 1);
    for (TWaitingBrowser& waiting : m_waiting) {
        FailAll(waiting.requests);
        if (waiting.process)
            m_exchange.KillProcess(*waiting.process, kInstanceKillTimeoutMs);
    }
    m_waiting.clear();
}

bool THandheldServer::ActivateHTML(TSocket socket)
{
    // False means no message 10 is sent, so the instance stays unanswered and free.
    if (m_stopped || m_waiting.empty() || ActiveHTMLByClientHandle(socket) >= 0)
        return false;
    // Waiting browsers are served oldest first, whichever started process got ready.
    TWaitingBrowser waiting = std::move(m_waiting.front());
    m_waiting.pop_front();
    TBrowserInstance instance;
    instance.browserID = std::move(waiting.browserID);
    instance.socket = socket;
    instance.process = waiting.process;
    instance.lastActivity = Now();
    for (THandheldRequest& request : waiting.requests)
        instance.requests.push_back(std::move(request));
    const bool queued = !instance.requests.empty();
    m_instances.push_back(std::move(instance));
    m_exchange.SendAccepted(socket);
    // The reader is prompted only when there is something to send.
    if (queued)
        m_exchange.RequestQueued();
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
        // Only the oldest unsent request of each instance goes out, so each instance gives at most
        // one per pass.
        const auto next = std::ranges::find_if(instance.requests, [](const THandheldRequest& r) { return !r.sent; });
        if (next == instance.requests.end())
            continue;
        next->sent = true;
        requests.emplace_back(instance.socket, next->key + next->rest);
        // What was sent waits only for its page.
        next->rest.clear();
    }
    return requests;
}

void THandheldServer::AddHTMLResponse(const std::string& message, TSocket socket)
{
    const int index = ActiveHTMLByClientHandle(socket);
    if (index < 0 || message.empty())
        return;
    auto& requests = m_instances[static_cast<std::size_t>(index)].requests;
    // The first byte is the message's code byte; the rest begins with a request key.
    const std::string_view keyAndPage = std::string_view(message).substr(1);
    // The first sent request whose key prefixes the text takes it: for key "K1", "xK1<html>" gives
    // the page "<html>".
    const auto found = std::ranges::find_if(requests, [&](const THandheldRequest& request) {
        return request.sent && keyAndPage.starts_with(request.key);
    });
    if (found == requests.end())
        return;
    const std::string page(keyAndPage.substr(found->key.size()));
    THandheldRequest request = std::move(*found);
    requests.erase(found);
    // An empty page answers found=false (404); a request answered earlier ignores its late page.
    Answer(request, !page.empty(), page);
}

void THandheldServer::ConnectionLost(TSocket socket)
{
    const int index = ActiveHTMLByClientHandle(socket);
    if (index < 0)
        return;
    const auto position = static_cast<std::size_t>(index);
    // There is no terminate message, since the connection is gone; the process is killed and the
    // requests fail in RemoveInstance.
    if (m_instances[position].process)
        m_exchange.KillProcess(*m_instances[position].process, kInstanceKillTimeoutMs);
    RemoveInstance(position);
}

} // namespace zentova
