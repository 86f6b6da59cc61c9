// The kitchen display's cards, their file and the cards made from kitchen tickets.
#include "kitchen/kitchen_display.h"

#include "common/exception.h"
#include "common/number_text.h"
#include "common/text_utils.h"
#include "kitchen/whole_number.h"
#include "store/damaged_file.h"
#include "store/file_channel.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>

namespace zentova {
namespace {

// The first form has no end line and one number a card; today's ends with "END" and the count
// of its cards, and numbers the first and last ticket of a card.
const std::string kFirstHeader = "ZENTOVA KITCHEN DISPLAY 1";
// Saving always writes this header; parsing also accepts kFirstHeader.
const std::string kHeader = "ZENTOVA KITCHEN DISPLAY 2";
// A text longer than this (a caption, a name) is kept cut to it.
constexpr std::size_t kLongestField = 4096;

// Tabs and line ends would end a field or a line; a backslash starts an escape.
std::string Escape(const std::string& text)
{
    // The text is cut to kLongestField before escaping, so the escaped field can be up to twice
    // that length; "a\tb" becomes a, backslash, t, b.
    std::string out;
    for (char c : text.substr(0, kLongestField)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses Escape. A lone backslash at the end, or a backslash before any letter other than \, t,
// n or r, gives false, which makes the whole line damaged.
bool Unescape(const std::string& field, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

// to_chars without a format writes the shortest text that from_chars reads back as the same
// double, so a card's sent time survives a save and load unchanged.
std::string DoubleText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Cards returns this for a role it does not know, so the returned reference stays valid after the
// call.
const TKitchenRoleCards kNoCards;

} // namespace

// Gives a single number for a cancellation or a one-ticket range. When the two numbers differ only
// in their low 8 bits, the last is shown by those bits alone: number 0x0105 with lastNumber 0x0107
// gives the first number's text, a dash and 7.
std::string TKitchenCard::NumberText() const
{
    if (IsCancellation() || lastNumber == number || lastNumber == kCancellationTicket)
        return OrdDatToStr(number);
    if (lastNumber >> 8 == number >> 8)
        return OrdDatToStr(number) + "-" + std::to_string(lastNumber & 0xFF);
    return OrdDatToStr(number) + "-" + OrdDatToStr(lastNumber);
}

std::string KitchenDisplayText(const std::map<std::string, TKitchenRoleCards>& roles,
                               const TKitchenAgeThresholds& thresholds)
{
    std::ostringstream out;
    out << kHeader << '\n' << "T\t" << thresholds.amberMinutes << '\t' << thresholds.redMinutes << '\n';
    std::size_t count = 0;
    const auto cards = [&](const std::string& role, const std::vector<TKitchenCard>& list, char state) {
        for (const auto& card : list) {
            out << "C\t" << Escape(role) << '\t' << state << '\t' << card.id << '\t' << card.number << '\t'
                << card.lastNumber << '\t' << DoubleText(card.sent) << '\t' << Escape(card.table) << '\t'
                << Escape(card.waiter) << '\n';
            for (const auto& item : card.items) {
                out << "I\t" << item.quantity << '\t' << item.cancelled << '\t' << (item.done ? 1 : 0) << '\t'
                    << Escape(item.name) << '\t' << Escape(item.forDish) << '\n';
                for (const auto& extra : item.extras)
                    out << "E\t" << Escape(extra) << '\n';
            }
            // Counts cards, not lines; the parser compares this count with its own count of C
            // lines.
            ++count;
        }
    };
    // The map is ordered, so roles are written sorted by name.
    for (const auto& [role, list] : roles) {
        cards(role, list.open, 'o');
        cards(role, list.bumped, 'b');
    }
    out << "END\t" << count << '\n';
    return out.str();
}

// Clears both outputs first. On damage the caller keeps everything read before the bad line, and
// readUpTo is that line's offset.
TKitchenTextRead ParseKitchenDisplayText(const std::string& text, std::map<std::string, TKitchenRoleCards>& roles,
                                         TKitchenAgeThresholds& thresholds)
{
    roles.clear();
    thresholds = {};
    TKitchenCard* card = nullptr;
    std::size_t offset = 0;
    std::size_t count = 0;
    enum class TForm { Unknown, First, Counted } form = TForm::Unknown;
    bool ended = false;
    // A card counts only once its line has read; its items follow it.
    const auto readLine = [&](const std::string& line) {
        // The first line must be one of the two headers; anything else is damage at offset 0.
        if (form == TForm::Unknown) {
            form = line == kHeader ? TForm::Counted : line == kFirstHeader ? TForm::First : TForm::Unknown;
            return form != TForm::Unknown;
        }
        const bool counted = form == TForm::Counted;
        const std::vector<std::string> fields = SplitAt(line, '\t');
        // Only the counted form has an END line, and its number must equal the C lines read, e.g.
        // "END\t3" after exactly three cards.
        if (fields[0] == "END" && counted && fields.size() == 2) {
            std::size_t said = 0;
            return ended = WholeNumber(fields[1], said) && said == count;
        }
        // A T line may come anywhere; a later one replaces an earlier one.
        if (fields[0] == "T" && fields.size() == 3) {
            TKitchenAgeThresholds read;
            if (!WholeNumber(fields[1], read.amberMinutes) || !WholeNumber(fields[2], read.redMinutes))
                return false;
            thresholds = read;
            return true;
        }
        // The counted form has 9 fields because it adds lastNumber at index 5; `at` moves sent,
        // table and waiter one field to the right.
        if (fields[0] == "C" && fields.size() == (counted ? 9u : 8u)) {
            TKitchenCard read;
            std::string role;
            const std::size_t at = counted ? 1 : 0;
            if (!Unescape(fields[1], role) || (fields[2] != "o" && fields[2] != "b") ||
                !WholeNumber(fields[3], read.id) || !WholeNumber(fields[4], read.number) ||
                (counted && !WholeNumber(fields[5], read.lastNumber)) || !Unescape(fields[6 + at], read.table) ||
                !Unescape(fields[7 + at], read.waiter))
                return false;
            // The first form stores one number per card, so the range collapses to it.
            if (!counted)
                read.lastNumber = read.number;
            const std::string& sent = fields[5 + at];
            if (std::from_chars(sent.data(), sent.data() + sent.size(), read.sent).ec != std::errc())
                return false;
            auto& list = fields[2] == "o" ? roles[role].open : roles[role].bumped;
            list.push_back(std::move(read));
            card = &list.back();
            ++count;
            return true;
        }
        if (fields[0] == "I" && card && fields.size() == (counted ? 6u : 3u)) {
            TKitchenCardItem item;
            if (!WholeNumber(fields[1], item.quantity))
                return false;
            int done = 0;
            const bool read = counted ? WholeNumber(fields[2], item.cancelled) && WholeNumber(fields[3], done) &&
                                            done >= 0 && done <= 1 && Unescape(fields[4], item.name) &&
                                            Unescape(fields[5], item.forDish)
                                      : Unescape(fields[2], item.name);
            if (!read)
                return false;
            item.done = done == 1;
            card->items.push_back(std::move(item));
            return true;
        }
        if (fields[0] == "E" && fields.size() == 2 && card && !card->items.empty()) {
            std::string extra;
            if (!Unescape(fields[1], extra))
                return false;
            card->items.back().extras.push_back(std::move(extra));
            return true;
        }
        return false;
    };
    // Every line must end in '\n'; a last line without one counts as damage at its own offset.
    while (offset < text.size()) {
        const std::size_t end = text.find('\n', offset);
        // Nothing may follow the end line.
        if (ended || end == std::string::npos || !readLine(text.substr(offset, end - offset)))
            return {offset, false};
        offset = end + 1;
    }
    // The first form has no end line, so reading every line makes it whole. The counted form is
    // whole only after END. Empty text is never whole.
    return {text.size(), form == TForm::First || ended};
}

TKitchenDisplay::TKitchenDisplay(std::string path)
    : m_path(std::move(path))
{
    Load();
}

void TKitchenDisplay::Load()
{
    // A link at the file's name holds no cards: it is never followed, and the first save puts it
    // aside by its own name and tells the staff.
    std::error_code error;
    // With the error_code overload, a failed check gives false and loading goes on.
    if (std::filesystem::is_symlink(m_path, error))
        return;
    // When the file gives no bytes, the display starts with no cards and the default thresholds.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(m_path);
    if (bytes.empty())
        return;
    const std::string text(bytes.begin(), bytes.end());
    const TKitchenTextRead read = ParseKitchenDisplayText(text, m_roles, m_thresholds);
    const std::size_t damagedAt = read.readUpTo;
    // Ids of every card read, open or bumped and even from a damaged file, raise m_nextId, so a
    // new card never reuses an id.
    for (const auto& [role, cards] : m_roles) {
        for (const auto* list : {&cards.open, &cards.bumped}) {
            for (const auto& card : *list)
                m_nextId = std::max(m_nextId, card.id + 1);
        }
    }
    if (read.whole)
        return;
    try {
        // When copying the damaged file throws, saving is blocked so that the unread rest of the
        // file is not overwritten.
        ReportDamagedFile(m_path, damagedAt, "The kitchen display goes on with the cards read before it.");
    } catch (const Exception& error) {
        // Without a copy the file is not saved over: the cards live in memory only.
        m_saveBlocked = true;
        TellDamage("The kitchen display file \"" + m_path + "\" is damaged at byte " + std::to_string(damagedAt) +
                   " and no copy of it could be made (" + error.what() +
                   "). Its cards are not saved until the file is moved away.");
    }
}

// Each save rewrites the whole file from memory, and does nothing while saving is blocked.
void TKitchenDisplay::Save() const
{
    if (m_saveBlocked)
        return;
    const std::string text = KitchenDisplayText(m_roles, m_thresholds);
    TFileChannel channel;
    channel.OpenRewrite(m_path);
    channel.Write(text.data(), text.size());
    channel.Close();
}

// Each mutator calls this after changing the cards, so m_version rises and the file is rewritten
// once per change.
void TKitchenDisplay::Changed()
{
    ++m_version;
    Save();
}

// The id comes from m_nextId, so ids rise in the order cards are added.
std::uint64_t TKitchenDisplay::Add(const std::string& role, TKitchenCard card)
{
    card.id = m_nextId++;
    auto& open = m_roles[role].open;
    // A cancellation marks earlier open cards of the same role and table, newest first, until its
    // quantity is used up. Taking 3 when the newest card's line has quantity 2 with 1 cancelled
    // marks 1 there, then marks 2 on an older line of quantity 2.
    if (card.IsCancellation()) {
        for (const auto& taken : card.items) {
            std::uint32_t left = taken.quantity;
            for (auto sent = open.rbegin(); sent != open.rend() && left > 0; ++sent) {
                if (sent->table != card.table || sent->IsCancellation())
                    continue;
                for (auto& item : sent->items) {
                    // The inner min keeps the subtraction from wrapping when a loaded line has
                    // more cancelled than its quantity. Once left reaches 0, mark is 0 and nothing
                    // more is marked.
                    const std::uint32_t mark = std::min(left, item.quantity - std::min(item.cancelled, item.quantity));
                    if (item.SameDish(taken) && mark > 0) {
                        item.cancelled += mark;
                        left -= mark;
                    }
                }
            }
        }
    }
    // The cancellation card is itself kept as an open card after marking the others.
    open.push_back(std::move(card));
    Changed();
    return open.back().id;
}

bool TKitchenDisplay::Bump(const std::string& role, std::uint64_t id)
{
    const auto found = m_roles.find(role);
    if (found == m_roles.end())
        return false;
    auto& open = found->second.open;
    const auto card = std::find_if(open.begin(), open.end(), [&](const TKitchenCard& c) { return c.id == id; });
    if (card == open.end())
        return false;
    auto& bumped = found->second.bumped;
    bumped.push_back(std::move(*card));
    open.erase(card);
    // Only the newest kKeptBumped cards are kept; the oldest are dropped first.
    if (bumped.size() > kKeptBumped)
        bumped.erase(bumped.begin(), bumped.end() - kKeptBumped);
    Changed();
    return true;
}

// Toggles the done mark of one line of an open card; gives false for an unknown role, id or line
// index.
bool TKitchenDisplay::Strike(const std::string& role, std::uint64_t id, std::size_t line)
{
    const auto found = m_roles.find(role);
    if (found == m_roles.end())
        return false;
    auto& open = found->second.open;
    const auto card = std::find_if(open.begin(), open.end(), [&](const TKitchenCard& c) { return c.id == id; });
    if (card == open.end() || line >= card->items.size())
        return false;
    card->items[line].done = !card->items[line].done;
    Changed();
    return true;
}

// Brings back the most recently bumped card. Open cards stay in id order: with open ids 3 and 7,
// recalling 5 gives 3, 5, 7.
bool TKitchenDisplay::Recall(const std::string& role)
{
    const auto found = m_roles.find(role);
    if (found == m_roles.end() || found->second.bumped.empty())
        return false;
    auto& open = found->second.open;
    TKitchenCard card = std::move(found->second.bumped.back());
    found->second.bumped.pop_back();
    const auto place = std::find_if(open.begin(), open.end(), [&](const TKitchenCard& c) { return c.id > card.id; });
    open.insert(place, std::move(card));
    Changed();
    return true;
}

void TKitchenDisplay::SetThresholds(const TKitchenAgeThresholds& thresholds)
{
    // Amber is clamped to 1..999 and red to amber..999, so red is never below amber; asking for 0
    // and 0 gives 1 and 1.
    m_thresholds.amberMinutes = std::clamp(thresholds.amberMinutes, 1, 999);
    m_thresholds.redMinutes = std::clamp(thresholds.redMinutes, m_thresholds.amberMinutes, 999);
    Changed();
}

// Roles come sorted. They include roles whose open and bumped lists are both empty, since a role
// stays in the map once it is added.
std::vector<std::string> TKitchenDisplay::Roles() const
{
    std::vector<std::string> roles;
    for (const auto& entry : m_roles)
        roles.push_back(entry.first);
    return roles;
}

const TKitchenRoleCards& TKitchenDisplay::Cards(const std::string& role) const
{
    const auto found = m_roles.find(role);
    return found == m_roles.end() ? kNoCards : found->second;
}

} // namespace zentova
