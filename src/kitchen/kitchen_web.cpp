// Answering the kitchen display's requests, keeping the displays that wait for a change.
#include "kitchen/kitchen_web.h"

#include "common/implicit_sync.h"
#include "common/sync_terminate.h"
#include "common/text_utils.h"
#include "kitchen/whole_number.h"
#include "common/thread_x.h"
#include "net/http_query.h"
#include "kitchen/kitchen_pages.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>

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
        while (!TermSleep(200))
            m_web.AnswerExpired(std::chrono::steady_clock::now());
    }

private:
    TKitchenWeb& m_web;
};

namespace {

const std::string kPrefix = "/kitchen";
const std::string kNotAllowed = "This display may not change the cards. To let it, a manager adds its address ";
const std::string kNotAllowedEnd = " to \"Kitchen bump:\" on the Network Server screen.";
const std::string kForeignPage = "Only the kitchen display's own page may change the cards.";
const std::string kOldPage = "This page is out of date; reload it to change the cards.";
const std::string kChangesArePosted = "The cards are changed with the display's own buttons.";
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kKeyBytes = 32;

std::string RandomBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

std::string Hex(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

std::string Keyed(const std::string& key, const std::string& text)
{
    return Hex(QMessageAuthenticationCode::hash(QByteArray::fromStdString(text), QByteArray::fromStdString(key),
                                                QCryptographicHash::Sha256));
}

// Compares every byte, so that the time taken tells nothing of where a guess went wrong.
bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}
const std::string kTooManyFromAddress = "Too many displays wait from this address; asking again shortly.";
const std::string kTooMany = "Too many displays wait for the kitchen; asking again shortly.";

bool PartMatches(const std::string& pattern, const std::string& part)
{
    if (pattern == "*")
        return true;
    if (!pattern.empty() && pattern.back() == '*')
        return part.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == part;
}

} // namespace

bool KitchenBumpAllowed(const std::vector<std::string>& patterns, const std::string& address)
{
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
    , m_tokenKey(RandomBytes(kKeyBytes))
{
    m_waitThread = new TKitchenWaitThread(*this);
    m_waitThread->Resume();
}

TKitchenWeb::~TKitchenWeb()
{
    // The wait thread never hands over to the main thread, so waiting for it here is safe.
    m_waitThread->TerminateInto();
    m_waitThread->WaitFor();
    delete m_waitThread;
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
    return target.compare(0, kPrefix.size(), kPrefix) == 0 &&
           (target.size() == kPrefix.size() || target[kPrefix.size()] == '/' || target[kPrefix.size()] == '?');
}

void TKitchenWeb::Publish(const TKitchenDisplay& display, const std::vector<std::string>& roles)
{
    std::vector<TWaiter> answered;
    std::vector<std::string> parts;
    {
        const std::lock_guard lock(m_lock);
        m_version = display.Version();
        m_thresholds = display.Thresholds();
        m_roles = roles;
        m_cards.clear();
        for (const auto& role : display.Roles())
            m_cards[role] = display.Cards(role);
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

TKitchenRoleView TKitchenWeb::View(const std::string& role) const
{
    TKitchenRoleView view;
    view.role = role;
    if (const auto found = m_cards.find(role); found != m_cards.end()) {
        view.open = found->second.open;
        view.bumped = found->second.bumped.size();
    }
    view.thresholds = m_thresholds;
    view.version = m_version;
    return view;
}

std::string TKitchenWeb::CardsPart(const std::string& role) const { return KitchenCardsPart(View(role), Now()); }

std::string TKitchenWeb::PageToken(const std::string& role, const std::string& address) const
{
    const std::string nonce = Hex(QByteArray::fromStdString(RandomBytes(kNonceBytes)));
    return nonce + "." + Keyed(m_tokenKey, nonce + "\n" + address + "\n" + role);
}

bool TKitchenWeb::TokenValid(const std::string& token, const std::string& role, const std::string& address) const
{
    const std::size_t dot = token.find('.');
    if (dot == std::string::npos)
        return false;
    const std::string nonce = token.substr(0, dot);
    return SameText(token.substr(dot + 1), Keyed(m_tokenKey, nonce + "\n" + address + "\n" + role));
}

void TKitchenWeb::Answer(const THTTPRequest& request, THTTPReply reply)
{
    const std::string& target = request.target;
    const std::size_t mark = target.find('?');
    const std::string path = target.substr(0, mark);
    const auto query = ParseQueryText(mark == std::string::npos ? std::string() : target.substr(mark + 1));
    const auto value = [&](const std::string& name) {
        const auto found = query.find(name);
        return found == query.end() ? std::string() : found->second;
    };
    const std::string role = value("role");
    const bool change =
        path == kPrefix + "/bump" || path == kPrefix + "/strike" || path == kPrefix + "/recall" || path == kPrefix + "/thresholds";
    if (request.method == "POST" || change) {
        reply(true, request.method == "POST" && change ? DoAction(path, request) : kChangesArePosted);
        return;
    }
    if (path == kPrefix || path == kPrefix + "/") {
        std::string page;
        {
            const std::lock_guard lock(m_lock);
            if (role.empty()) {
                page = KitchenIndexPage(m_roles);
            } else {
                const TKitchenReader reader{PageToken(role, request.peerAddress),
                                            KitchenBumpAllowed(m_bumpAddresses, request.peerAddress),
                                            request.peerAddress};
                page = KitchenRolePage(View(role), reader, Now());
            }
        }
        reply(true, page);
        return;
    }
    if (path == kPrefix + "/cards") {
        std::uint64_t since = 0;
        std::string answer;
        {
            const std::lock_guard lock(m_lock);
            if (!WholeNumber(value("since"), since) || since != m_version) {
                answer = CardsPart(role);
            } else {
                const auto fromAddress = std::ranges::count_if(
                    m_waiters, [&](const TWaiter& waiter) { return waiter.address == request.peerAddress; });
                if (static_cast<std::size_t>(fromAddress) >= kMaxWaitingPerAddress) {
                    answer = kTooManyFromAddress;
                } else if (m_waiters.size() >= kMaxWaiting) {
                    answer = kTooMany;
                } else {
                    m_waiters.push_back({role, request.peerAddress, std::move(reply),
                                         std::chrono::steady_clock::now() + kLongestWait});
                    return;
                }
            }
        }
        reply(true, answer);
        return;
    }
    reply(false, {});
}

std::string TKitchenWeb::DoAction(const std::string& path, const THTTPRequest& asked)
{
    const auto form = ParseQueryText(asked.body);
    const auto value = [&](const std::string& name) {
        const auto found = form.find(name);
        return found == form.end() ? std::string() : found->second;
    };
    TRequest request;
    request.role = value("role");
    // The page's own origin first: a page elsewhere that makes the browser post here is refused
    // whatever it sends.
    if (asked.host.empty() || asked.origin != "http://" + asked.host)
        return kForeignPage;
    if (!TokenValid(value("token"), request.role, asked.peerAddress))
        return kOldPage;
    {
        const std::lock_guard lock(m_lock);
        if (!KitchenBumpAllowed(m_bumpAddresses, asked.peerAddress))
            return kNotAllowed + asked.peerAddress + kNotAllowedEnd;
    }
    if (path == kPrefix + "/bump" || path == kPrefix + "/strike") {
        request.action = path == kPrefix + "/bump" ? TAction::Bump : TAction::Strike;
        if (!WholeNumber(value("id"), request.id) ||
            (request.action == TAction::Strike && !WholeNumber(value("line"), request.line)))
            return "No such card.";
    } else if (path == kPrefix + "/recall") {
        request.action = TAction::Recall;
    } else {
        request.action = TAction::Thresholds;
        if (!WholeNumber(value("amber"), request.thresholds.amberMinutes) ||
            !WholeNumber(value("red"), request.thresholds.redMinutes))
            return "The minutes are not numbers.";
    }
    bool done = false;
    ImplicitSynchronize("", [&] { done = m_act(request); }, nullptr);
    if (done)
        return "Done";
    return request.action == TAction::Recall ? "Nothing to recall." : "No such card.";
}

void TKitchenWeb::AnswerExpired(std::chrono::steady_clock::time_point now)
{
    std::vector<TWaiter> expired;
    std::vector<std::string> parts;
    {
        const std::lock_guard lock(m_lock);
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
    m_web = new THTTPServer(
        port,
        THTTPRequestProvider([&kitchen](const THTTPRequest& request, THTTPReply reply) {
            if (TKitchenWeb::IsKitchenTarget(request.target))
                kitchen.Answer(request, std::move(reply));
            else
                reply(false, {});
        }),
        &TKitchenWeb::IsKitchenTarget, programVersion);
    m_port = port;
}

TKitchenPagesServer::~TKitchenPagesServer()
{
    VCLSyncTerminate(m_web);
    m_kitchen.AnswerExpired(std::chrono::steady_clock::time_point::max());
}

} // namespace zentova
