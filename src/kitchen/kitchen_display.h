// The kitchen display's cards: per printer role the tickets still open and the ones bumped
// ("Done"), the last of which "Recall" brings back. Kept in a file of its own in the data folder
// so that a restart keeps the cards. No pages here; the web pages read and bump through this.
#pragma once

#include "common/date_time.h"
#include "printing/kitchen_tickets.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zentova {

inline constexpr const char* kKitchenDisplayFile = "kitchen_display.dat";

struct TKitchenCardItem {
    std::string name;
    std::uint32_t quantity = 1;
    std::vector<std::string> extras;
    bool operator==(const TKitchenCardItem&) const = default;
};

struct TKitchenCard {
    // Given by the display when the card is added; unique among the display's cards.
    std::uint64_t id = 0;
    std::string table;
    std::string waiter;
    // The ticket's number field as the ticket prints it, or kCancellationTicket.
    std::int32_t number = kCancellationTicket;
    TDateTime sent = 0;
    std::vector<TKitchenCardItem> items;

    bool IsCancellation() const { return number == kCancellationTicket; }
    // "12/3", or "CANCELLATION".
    std::string NumberText() const;
    bool operator==(const TKitchenCard&) const = default;
};

// Minutes after which a card turns amber and red.
struct TKitchenAgeThresholds {
    int amberMinutes = 5;
    int redMinutes = 10;
    bool operator==(const TKitchenAgeThresholds&) const = default;
};

// The cards of one role.
struct TKitchenRoleCards {
    std::vector<TKitchenCard> open;
    // Oldest first; the last one is what "Recall" brings back.
    std::vector<TKitchenCard> bumped;
    bool operator==(const TKitchenRoleCards&) const = default;
};

class TKitchenDisplay {
public:
    // Bumped cards kept per role for "Recall".
    static constexpr std::size_t kKeptBumped = 50;

    // Loads the file at `path` (missing: no cards). A file that does not read whole is kept as a
    // copy and told to the staff; the display goes on with the cards read before the damage.
    explicit TKitchenDisplay(std::string path);

    // Adds a card to the role's open cards and saves; returns its id.
    std::uint64_t Add(const std::string& role, TKitchenCard card);
    // Moves an open card to the bumped ones and saves; false when the role has no such card.
    bool Bump(const std::string& role, std::uint64_t id);
    // Brings the role's last bumped card back to the open ones (in its old place by id) and
    // saves; false when none is bumped.
    bool Recall(const std::string& role);
    void SetThresholds(const TKitchenAgeThresholds& thresholds);

    const TKitchenAgeThresholds& Thresholds() const { return m_thresholds; }
    // Every role that has had a card, in name order.
    std::vector<std::string> Roles() const;
    // The role's cards; empty for a role without any.
    const TKitchenRoleCards& Cards(const std::string& role) const;
    // Goes up with every change, so a waiting display knows when to ask again.
    std::uint64_t Version() const { return m_version; }
    const std::string& Path() const { return m_path; }

private:
    void Changed();
    void Load();
    void Save() const;

    const std::string m_path;
    std::map<std::string, TKitchenRoleCards> m_roles;
    TKitchenAgeThresholds m_thresholds;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_version = 1;
    bool m_saveBlocked = false;
};

// The file's bytes for the cards and thresholds, and back; Parse stops at the first line that
// does not read and gives its byte offset in `damagedAt` (the end of the text when all read).
std::string KitchenDisplayText(const std::map<std::string, TKitchenRoleCards>& roles,
                               const TKitchenAgeThresholds& thresholds);
void ParseKitchenDisplayText(const std::string& text, std::map<std::string, TKitchenRoleCards>& roles,
                             TKitchenAgeThresholds& thresholds, std::size_t& damagedAt);

// The cards for the tickets of one leave of the sale screen: the table (1-based), the waiter,
// each ticket's lines as items with their menu captions. An extras ticket that follows an item's
// ticket of the same role is added to that item as its extra instead of a card of its own.
// Returned with their role.
struct TRoleCard {
    std::string role;
    TKitchenCard card;
};
std::vector<TRoleCard> KitchenCards(const std::vector<TKitchenTicket>& tickets, const transrec& order,
                                    const TCategoryList& categories);

} // namespace zentova
