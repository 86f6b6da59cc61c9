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

// A line of a card: a dish with its quantity and its own extras, or an extra sent on its own.
struct TKitchenCardItem {
    std::string name;
    std::uint32_t quantity = 1;
    std::vector<std::string> extras{};
    // For an extra that is not on its dish's line (the dish went to the kitchen before, or is
    // cooked by another role): the dish it belongs to.
    std::string forDish{};
    // Units taken back after the card was made; the line is struck once all are.
    std::uint32_t cancelled = 0;
    // Struck by the kitchen: this line is ready.
    bool done = false;

    // The same dish as ordered: name, extras and dish alike, whatever has happened to it since.
    bool SameDish(const TKitchenCardItem& other) const
    {
        return name == other.name && extras == other.extras && forDish == other.forDish;
    }
    bool operator==(const TKitchenCardItem&) const = default;
};

// What one leave of the sale screen sent to one role for one table.
struct TKitchenCard {
    // Given by the display when the card is added; unique among the display's cards.
    std::uint64_t id = 0;
    std::string table;
    std::string waiter;
    // The first and last ticket number of the lines, as the tickets print them, or
    // kCancellationTicket.
    std::int32_t number = kCancellationTicket;
    std::int32_t lastNumber = kCancellationTicket;
    TDateTime sent = 0;
    std::vector<TKitchenCardItem> items;

    bool IsCancellation() const { return number == kCancellationTicket; }
    // "12/3", "12/3-7" for several tickets, or "CANCELLATION".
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

    // Adds a card to the role's open cards and saves; returns its id. A cancellation also
    // marks its units cancelled on the open cards of its table that hold the same dishes,
    // newest first.
    std::uint64_t Add(const std::string& role, TKitchenCard card);
    // Moves an open card to the bumped ones and saves; false when the role has no such card.
    bool Bump(const std::string& role, std::uint64_t id);
    // Strikes a line of an open card, or takes the stroke back, and saves; false when there is
    // no such card or line.
    bool Strike(const std::string& role, std::uint64_t id, std::size_t line);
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

// How far a text of cards read: up to `readUpTo` bytes, and whether that was all of it. A text
// of today's form ends with a line that counts its cards, so that a cut at a line end is found;
// the form written before it has no such line and reads whole when every line reads.
struct TKitchenTextRead {
    std::size_t readUpTo = 0;
    bool whole = false;
};

// The file's bytes for the cards and thresholds, and back; Parse stops at the first line that
// does not read.
std::string KitchenDisplayText(const std::map<std::string, TKitchenRoleCards>& roles,
                               const TKitchenAgeThresholds& thresholds);
TKitchenTextRead ParseKitchenDisplayText(const std::string& text, std::map<std::string, TKitchenRoleCards>& roles,
                                         TKitchenAgeThresholds& thresholds);

} // namespace zentova
