// Answering the kitchen display's requests, keeping the displays that wait for a change.
#include "kitchen/kitchen_web.h"

#include "common/implicit_sync.h"
#include "common/sync_terminate.h"
#include "common/text_utils.h"
#include "kitchen/whole_number.h"
#include "common/thread_x.h"
#include "net/http_query.h"
#include "kitchen/kitchen_pages.h"

#include <algorithm>
#include <charconv>

namespace zentova {

// Answers the displays that have waited long enough; nothing else.
class TKitchenWaitThread : public TThreadX {
public:
    explicit TKitchenWaitThread(TKitchenWeb& web)
        : m_web(web)
    {
    }

protected:
    void ExecuteX() override
    {
        // Wakes every 200 ms until TermSleep reports termination, each time answering the waiters
        // whose deadline has passed.
        while (!TermSleep(200))
            m_web.AnswerExpired(std::chrono::steady_clock::now());
    }

private:
    TKitchenWeb& m_web;
};

namespace {

const std::string kPrefix = "/kitchen";
const std::string kNotAllowed = "Bumping is not allowed from this address.";
const std::string kTooManyFromAddress = "Too many displays wait from this address; asking again shortly.";
const std::string kTooMany = "Too many displays wait for the kitchen; asking again shortly.";

bool PartMatches(const std::string& pattern, const std::string& part)
{
    // "*" matches any part. A trailing "*" matches by prefix, so "1*" matches "1", "10" and "192".
    // Anything else must match exactly.
    if (pattern == "*")
        return true;
    if (!pattern.empty() && pattern.back() == '*')
        return part.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == part;
}

} // namespace

bool KitchenBumpAllowed(const std::vector<std::string>& patterns, const std::string& address)
{
    // An empty list lets every address bump.
    if (patterns.empty())
        return true;
    const std::vector<std::string> parts = SplitAt(address, '.');
    return std::ranges::any_of(patterns, [&](const std::string& pattern) {
        const std::vector<std::string> wanted = SplitAt(pattern, '.');
        if (wanted.size() != parts.size())
            return false;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!PartMatches(wanted[i], parts[i]))
                return false;
        }
        return true;
    });
}

std::vector<std::string> ParseKitchenBumpAddresses(const std::string& text)
{
    std::vector<std::string> patterns;
    std::string current;
    // The appended space flushes the last pattern. Runs of separators give no empty patterns
    // because current is empty between them.
    for (char c : text + " ") {
        if (c == ' ' || c == ',' || c == ';' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty())
                patterns.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return patterns;
}

TKitchenWeb::TKitchenWeb(TActOnDisplay act)
    : m_act(std::move(act))
{
    // The wait thread starts with the object and is owned through a raw pointer; the destructor
    // terminates, waits for and deletes it.
    m_waitThread = new TKitchenWaitThread(*this);
    m_waitThread->Resume();
}

TKitchenWeb::~TKitchenWeb()
{
    // The wait thread never hands over to the main thread, so waiting for it here is safe.
    m_waitThread->TerminateInto();
    m_waitThread->WaitFor();
    delete m_waitThread;
    // Waiters still queued after the thread has stopped are taken out under the lock and refused
    // outside it.
    std::vector<TWaiter> waiters;
    {
        const std::lock_guard lock(m_lock);
        waiters.swap(m_waiters);
    }
    for (auto& waiter : waiters)
        waiter.reply(false, {});
}

bool TKitchenWeb::IsKitchenTarget(const std::string& target)
{
    // Matches "/kitchen", "/kitchen/..." and "/kitchen?...", but not "/kitchenette".
    return target.compare(0, kPrefix.size(), kPrefix) == 0 &&
           (target.size() == kPrefix.size() || target[kPrefix.size()] == '/' || target[kPrefix.size()] == '?');
}

void TKitchenWeb::Publish(const TKitchenDisplay& display, const std::vector<std::string>& roles)
{
    std::vector<TWaiter> answered;
    std::vector<std::string> parts;
    {
        const std::lock_guard lock(m_lock);
        // Everything the pages need is copied here under m_lock. Answer and the wait thread read
        // only these copies, never the display.
        m_version = display.Version();
        m_thresholds = display.Thresholds();
        m_roles = roles;
        m_cards.clear();
        for (const auto& role : display.Roles())
            m_cards[role] = display.Cards(role);
        // Every waiter is answered on each publish, whatever its role, with its own role's part at
        // the new version.
        answered.swap(m_waiters);
        for (const auto& waiter : answered)
            parts.push_back(CardsPart(waiter.role));
    }
    // The replies only queue the writing, so they are called outside the lock but never wait.
    for (std::size_t i = 0; i < answered.size(); ++i)
        answered[i].reply(true, parts[i]);
}

void TKitchenWeb::SetBumpAddresses(std::vector<std::string> patterns)
{
    const std::lock_guard lock(m_lock);
    m_bumpAddresses = std::move(patterns);
}

// Reads the copied state without locking; every caller holds m_lock.
TKitchenRoleView TKitchenWeb::View(const std::string& role) const
{
    TKitchenRoleView view;
    view.role = role;
    // A role without cards still gets a view with the current thresholds and version, so its page
    // is drawn empty.
    if (const auto found = m_cards.find(role); found != m_cards.end()) {
        view.open = found->second.open;
        view.bumped = found->second.bumped.size();
    }
    view.thresholds = m_thresholds;
    view.version = m_version;
    return view;
}

std::string TKitchenWeb::CardsPart(const std::string& role) const { return KitchenCardsPart(View(role), Now()); }

void TKitchenWeb::Answer(const std::string& target, const std::string& peerAddress, THTTPReply reply)
{
    const std::size_t mark = target.find('?');
    const std::string path = target.substr(0, mark);
    const auto query = ParseQueryText(mark == std::string::npos ? std::string() : target.substr(mark + 1));
    const auto value = [&](const std::string& name) {
        const auto found = query.find(name);
        return found == query.end() ? std::string() : found->second;
    };
    const std::string role = value("role");
    // Without a role this serves the index; with one, that role's page, which is empty for an
    // unknown role.
    if (path == kPrefix || path == kPrefix + "/") {
        std::string page;
        {
            const std::lock_guard lock(m_lock);
            page = role.empty() ? KitchenIndexPage(m_roles) : KitchenRolePage(View(role), Now());
        }
        reply(true, page);
        return;
    }
    if (path == kPrefix + "/cards") {
        std::uint64_t since = 0;
        std::string answer;
        {
            const std::lock_guard lock(m_lock);
            // A missing or unreadable "since", or one that differs from the current version, is
            // answered at once. With the version at 7, since=6 gets the current part, while
            // since=7 waits.
            if (!WholeNumber(value("since"), since) || since != m_version) {
                answer = CardsPart(role);
            } else {
                const auto fromAddress = std::ranges::count_if(
                    m_waiters, [&](const TWaiter& waiter) { return waiter.address == peerAddress; });
                // The per-address limit is checked before the overall one, so the message says
                // which limit was hit.
                if (static_cast<std::size_t>(fromAddress) >= kMaxWaitingPerAddress) {
                    answer = kTooManyFromAddress;
                } else if (m_waiters.size() >= kMaxWaiting) {
                    answer = kTooMany;
                } else {
                    // The reply moves into the waiter and is answered later by Publish,
                    // AnswerExpired or the destructor, so nothing is sent here.
                    m_waiters.push_back({role, peerAddress, std::move(reply),
                                         std::chrono::steady_clock::now() + kLongestWait});
                    return;
                }
            }
        }
        reply(true, answer);
        return;
    }
    if (path == kPrefix + "/bump" || path == kPrefix + "/recall" || path == kPrefix + "/thresholds") {
        reply(true, DoAction(path, query, peerAddress));
        return;
    }
    // Any other path under the prefix is refused.
    reply(false, {});
}

std::string TKitchenWeb::DoAction(const std::string& path, const std::map<std::string, std::string>& query,
                                  const std::string& peerAddress)
{
    {
        const std::lock_guard lock(m_lock);
        // The check is taken under m_lock because SetBumpAddresses can replace the list.
        if (!KitchenBumpAllowed(m_bumpAddresses, peerAddress))
            return kNotAllowed;
    }
    const auto value = [&](const std::string& name) {
        const auto found = query.find(name);
        return found == query.end() ? std::string() : found->second;
    };
    TRequest request;
    request.role = value("role");
    if (path == kPrefix + "/bump") {
        request.action = TAction::Bump;
        // An id that does not read gets the same answer as an unknown one.
        if (!WholeNumber(value("id"), request.id))
            return "No such card.";
    } else if (path == kPrefix + "/recall") {
        request.action = TAction::Recall;
    } else {
        request.action = TAction::Thresholds;
        // Both minutes must read as whole numbers; otherwise nothing is changed.
        if (!WholeNumber(value("amber"), request.thresholds.amberMinutes) ||
            !WholeNumber(value("red"), request.thresholds.redMinutes))
            return "The minutes are not numbers.";
    }
    bool done = false;
    // m_lock is not held here. m_act leads to Act, which calls Publish, which takes m_lock itself.
    ImplicitSynchronize("", [&] { done = m_act(request); }, nullptr);
    if (done)
        return "Done";
    // A Thresholds request never reaches this line, because Act always reports it as done.
    return request.action == TAction::Recall ? "Nothing to recall." : "No such card.";
}

void TKitchenWeb::AnswerExpired(std::chrono::steady_clock::time_point now)
{
    std::vector<TWaiter> expired;
    std::vector<std::string> parts;
    {
        const std::lock_guard lock(m_lock);
        // Waiters whose deadline lies after now are kept at the front. The rest are moved out and
        // erased. Passing time_point::max() expires every waiter.
        const auto gone =
            std::partition(m_waiters.begin(), m_waiters.end(), [&](const TWaiter& waiter) { return waiter.until > now; });
        std::move(gone, m_waiters.end(), std::back_inserter(expired));
        m_waiters.erase(gone, m_waiters.end());
        for (const auto& waiter : expired)
            parts.push_back(CardsPart(waiter.role));
    }
    for (std::size_t i = 0; i < expired.size(); ++i)
        expired[i].reply(true, parts[i]);
}

std::size_t TKitchenWeb::Waiting() const
{
    const std::lock_guard lock(m_lock);
    return m_waiters.size();
}

TKitchenPagesServer::TKitchenPagesServer(TKitchenWeb& kitchen, int& port, const std::string& programVersion)
    : m_kitchen(kitchen)
{
    // Only kitchen targets are passed on; every other target is refused.
    m_web = new THTTPServer(
        port,
        [&kitchen](const std::string& target, const std::string& peer, THTTPReply reply) {
            if (TKitchenWeb::IsKitchenTarget(target))
                kitchen.Answer(target, peer, std::move(reply));
            else
                reply(false, {});
        },
        programVersion);
    // m_port is read from port after the server is made, as the server left it.
    m_port = port;
}

TKitchenPagesServer::~TKitchenPagesServer()
{
    VCLSyncTerminate(m_web);
    // After the server stops, every waiter is answered with its current part and removed,
    // including any that came through another server.
    m_kitchen.AnswerExpired(std::chrono::steady_clock::time_point::max());
}

} // namespace zentova
