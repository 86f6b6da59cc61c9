// The server terminal's side of browser ordering: browser IDs, the browsers waiting for an
// instance, the browser-ordering instances with the requests waiting for their pages, and
// starting and ending instances. Everything here runs on the main thread; a request's page is
// given to its reply, which writes it without waiting. The messages to the instances and the
// processes go through THandheldExchange.
#pragma once

#include "common/date_time.h"
#include "net/socket_layer.h"
#include "store/handheld_limit.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zentova {

// A started browser-ordering instance: its process id.
using THandheldProcess = std::int64_t;

// What the handheld server asks of the terminal network and of the process runner.
class THandheldExchange {
public:
    virtual ~THandheldExchange() = default;
    // Message 10: the instance on the socket serves a browser now (sent only then: an instance
    // that is ready while no browser waits gets no answer and stays free for the next one).
    virtual void SendAccepted(TSocket socket) = 0;
    // Message 11 with the key + rest of a request.
    virtual void SendPageRequest(TSocket socket, const std::string& text) = 0;
    // A request was queued for an instance: the reader's pass that sends it is to come now.
    virtual void RequestQueued() = 0;
    // Message 13: the instance is to end.
    virtual void SendTerminate(TSocket socket) = 0;
    // Starts the program itself with "client html"; none when it cannot be started.
    virtual std::optional<THandheldProcess> StartInstance() = 0;
    // Gives the process the time to end by itself, then kills it; does not wait.
    virtual void KillProcess(THandheldProcess process, int timeoutMs) = 0;
};

// Gives a browser its page (true) or the failure (false, answered 404); called once, on the
// main thread, and never waits.
using THandheldReply = std::function<void(bool found, const std::string& page)>;

// A browser's request waiting for its page.
struct THandheldRequest {
    std::string key;
    std::string rest;
    THandheldReply reply; // empty once the browser was answered otherwise
    TDateTime asked = kNoDateTime;
    bool sent = false; // handed to the instance
};

struct TWaitingBrowser {
    std::string browserID;
    TDateTime lastStart = kNoDateTime;
    int startCount = 0;
    std::optional<THandheldProcess> process;
    // When the browser last asked for a page: one that stopped asking is forgotten.
    TDateTime lastAsked = kNoDateTime;
    // Its requests made while it waits, handed to its instance once that is ready.
    std::vector<THandheldRequest> requests;
};

struct TBrowserInstance {
    std::string browserID;
    TSocket socket = kInvalidSocket;
    std::optional<THandheldProcess> process;
    // In the browser's order: those not yet sent, and those sent whose page has not come.
    std::deque<THandheldRequest> requests;
    TDateTime lastActivity = kNoDateTime;
};

inline constexpr std::size_t kMaxBrowserIDLength = 255;
inline constexpr int kMaxInstanceStarts = 2;
inline constexpr double kInstanceStartGapSeconds = 45;
inline constexpr double kInstanceIdleMinutes = 15;
inline constexpr int kInstanceKillTimeoutMs = 1000;
// A waiting browser that has not asked for a page for this long has gone away; its place (and
// the instance started for it) is given up.
inline constexpr double kWaitingForgetSeconds = 60;
// The page of a browser that finds every handheld in use asks again after this.
inline constexpr int kBusyRefreshSeconds = 10;
inline constexpr const char* kAllHandheldsInUse = "All handhelds are in use, try again shortly";
// A request whose page has not come in this time is answered without it: the initializing page
// while its browser still waits for an instance, else the page that the instance did not answer.
inline constexpr double kPageTimeLimitSeconds = 30;
inline constexpr const char* kNoAnswerFromHandheld = "The handheld session did not answer in time.";
// A browser shows only the answer to its last request: of more requests than this waiting at
// once, the oldest is answered with the loading page (it is still handed to the instance).
inline constexpr std::size_t kMaxWaitingRequests = 4;
// Requests queued for one instance at most; one beyond is answered with the loading page and
// not queued.
inline constexpr std::size_t kMaxQueuedRequests = 16;

// The page that waits for an instance.
std::string InitializingPage();
// The page of a browser that finds every handheld in use: it asks again after a while.
std::string BusyPage();
// A browser ID that may be kept and started for: 1 to kMaxBrowserIDLength letters, digits, "-"
// or "_" (the IDs this server gives are 32 hexadecimal digits).
bool IsValidBrowserID(const std::string& browserID);
// The page that sends a browser without an ID to its new one.
std::string NewBrowserPage(const std::string& browserID, const std::string& rest);

// The browser ID and the rest of a request target: one leading "/" dropped, the ID up to the
// next "/", the rest from there (both empty when there is no further "/").
struct THandheldTarget {
    std::string browserID;
    std::string rest;
};
THandheldTarget SplitHandheldTarget(const std::string& target);

class THandheldServer {
public:
    explicit THandheldServer(THandheldExchange& exchange, int instanceLimit = kDefaultHandheldLimit)
        : m_exchange(exchange)
        , m_instanceLimit(instanceLimit)
    {
    }
    ~THandheldServer();
    THandheldServer(const THandheldServer&) = delete;
    THandheldServer& operator=(const THandheldServer&) = delete;

    // Indexes by browser ID (case-insensitive) or socket; -1 when there is none.
    int NeededByBrowserID(const std::string& browserID) const;
    int ActiveByBrowserID(const std::string& browserID) const;
    int ActiveHTMLByClientHandle(TSocket socket) const;

    enum class TSubmit { Wait, Answered, Submitted, Failed };
    // Takes a browser's request; its reply is given now or later, at the latest after
    // kPageTimeLimitSeconds (by ScanToKill). A new browser starts waiting and is answered with
    // the initializing page, or with the busy page when the instances and waiting browsers
    // already reach the limit (Answered); a request of a browser still waiting waits for its
    // instance (Wait); otherwise the request is queued for the instance under `key`
    // (Submitted). An ID that is not valid, and any request once the server is stopped, fail.
    TSubmit CreateAndSubmit(const std::string& browserID, const std::string& rest, const std::string& key,
                            THandheldReply reply);

    // How many browsers are served at once: instances and waiting browsers (each has an
    // instance starting) together. Lowering it ends nobody; new browsers wait for room.
    void SetInstanceLimit(int limit);
    int InstanceLimit() const { return m_instanceLimit; }

    // The controller's two scans. ScanNeeded also forgets the waiting browsers that stopped
    // asking, ending what was started for them; ScanToKill also answers the requests whose
    // time is up.
    void ScanNeeded();
    void ScanToKill();
    void TermActive(std::size_t index);
    // Ends every instance and fails every waiting request; afterwards requests fail at once.
    void TermAll();

    // The reader's hooks: an instance ready (message 9), one pending request sent to each
    // instance that has any, and a page (message 12, code byte first) from an instance. A ready
    // instance takes the oldest waiting browser and is answered with 10; true when it did.
    // Every instance gets its oldest request in each pass, so that a busy handheld never holds
    // back the others, and an instance has one request of a pass to answer, in its browser's order.
    bool ActivateHTML(TSocket socket);
    bool SendOneHTMLSubmission();
    // The same requests taken for a reader that sends them itself: each the socket and key + rest.
    std::vector<std::pair<TSocket, std::string>> TakeHTMLSubmissions();
    // The page goes to the request of its key; an empty page fails it, and a page that nobody
    // waits for any more is dropped.
    void AddHTMLResponse(const std::string& message, TSocket socket);
    // The connection of an instance is gone: it is forgotten (its requests then fail).
    void ConnectionLost(TSocket socket);

    const std::deque<TWaitingBrowser>& Waiting() const { return m_waiting; }
    const std::vector<TBrowserInstance>& Instances() const { return m_instances; }
    bool Stopped() const { return m_stopped; }

private:
    void RemoveInstance(std::size_t index);

    THandheldExchange& m_exchange;
    std::deque<TWaitingBrowser> m_waiting; // in order of arrival
    std::vector<TBrowserInstance> m_instances;
    bool m_stopped = false;
    int m_instanceLimit;
};

} // namespace zentova
