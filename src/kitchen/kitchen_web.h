// The kitchen display on the terminal's web server: answers "/kitchen" targets from a copy of the
// display's cards that the main thread publishes after each change, keeps displays waiting for
// a change (bounded per address and in all) and hands bumps, recalls and thresholds to the main
// thread. Every page other than those actions changes nothing.
#pragma once

#include "kitchen/kitchen_pages.h"
#include "net/http_server.h"
#include "kitchen/kitchen_display.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zentova {

// Whether the dotted address may bump: no patterns lets everyone; a pattern is an address whose
// parts may be "*" or end in "*" ("192.168.1.*", "10.0.0.1*"), compared part by part.
bool KitchenBumpAllowed(const std::vector<std::string>& patterns, const std::string& address);

// A pattern list as staff type it, separated by spaces, commas or semicolons. An entry that is
// no address pattern (a host name) matches nothing, so a mistyped list lets nobody bump rather
// than everybody.
std::vector<std::string> ParseKitchenBumpAddresses(const std::string& text);

class TKitchenWaitThread;

class TKitchenWeb {
public:
    // Displays waiting for a change from one address and in all; one more is refused.
    static constexpr std::size_t kMaxWaitingPerAddress = 8;
    static constexpr std::size_t kMaxWaiting = 256;
    // A waiting display is answered unchanged after this, and asks again.
    static constexpr std::chrono::milliseconds kLongestWait{20000};

    enum class TAction { Bump, Recall, Thresholds };
    struct TRequest {
        TAction action = TAction::Bump;
        std::string role;
        std::uint64_t id = 0;
        TKitchenAgeThresholds thresholds;
    };
    // Does the action on the display on the main thread (and publishes); false when there was
    // nothing to do (a card already bumped, nothing to recall).
    using TActOnDisplay = std::function<bool(const TRequest& request)>;

    explicit TKitchenWeb(TActOnDisplay act);
    // Answers every waiting display.
    ~TKitchenWeb();
    TKitchenWeb(const TKitchenWeb&) = delete;
    TKitchenWeb& operator=(const TKitchenWeb&) = delete;

    // Main thread: the display's cards after a change, and the roles the index lists.
    void Publish(const TKitchenDisplay& display, const std::vector<std::string>& roles);
    // Main thread: who may bump (see KitchenBumpAllowed).
    void SetBumpAddresses(std::vector<std::string> patterns);

    static bool IsKitchenTarget(const std::string& target);
    // A connection thread: answers at once, or keeps the reply until the cards change.
    void Answer(const std::string& target, const std::string& peerAddress, THTTPReply reply);
    // Answers the displays that have waited kLongestWait by `now`.
    void AnswerExpired(std::chrono::steady_clock::time_point now);
    std::size_t Waiting() const;

private:
    struct TWaiter {
        std::string role;
        std::string address;
        THTTPReply reply;
        std::chrono::steady_clock::time_point until;
    };

    // Under the lock.
    TKitchenRoleView View(const std::string& role) const;
    std::string CardsPart(const std::string& role) const;
    std::string DoAction(const std::string& path, const std::map<std::string, std::string>& query,
                         const std::string& peerAddress);

    const TActOnDisplay m_act;
    mutable std::mutex m_lock;
    std::uint64_t m_version = 0;
    TKitchenAgeThresholds m_thresholds;
    std::map<std::string, TKitchenRoleCards> m_cards;
    std::vector<std::string> m_roles;
    std::vector<std::string> m_bumpAddresses;
    std::vector<TWaiter> m_waiters;
    TKitchenWaitThread* m_waitThread = nullptr;
};

// The kitchen pages on a web server of their own, for a terminal that keeps the display while
// its handheld server (which serves them too) is off; every other target is not found.
class TKitchenPagesServer {
public:
    // Listens on `port` (0: a free one) and writes the bound port back; raises when the port
    // cannot be used. `programVersion` as for the handheld server's "Server: " header.
    TKitchenPagesServer(TKitchenWeb& kitchen, int& port, const std::string& programVersion = {});
    // Stops the web server and answers the displays that wait, so that none keeps a place
    // among the waiting when they ask again elsewhere; call on the main thread.
    ~TKitchenPagesServer();
    TKitchenPagesServer(const TKitchenPagesServer&) = delete;
    TKitchenPagesServer& operator=(const TKitchenPagesServer&) = delete;

    int Port() const { return m_port; }

private:
    TKitchenWeb& m_kitchen;
    THTTPServer* m_web = nullptr;
    int m_port = 0;
};

} // namespace zentova
